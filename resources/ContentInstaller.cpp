/*
 * Turns a checked update folder into a new content slot and switches to it by replacing a small
 * JSON state file. Install and InstallNow both run Check and then RunJob, the first on a worker
 * thread and the second on the calling thread. The worker shares one Job with the frame loop, and
 * Update collects its result once `finished` is set. Stage depends on a strict order: files on
 * disk, slot renamed, state written, link moved. RecoverAtBoot and LauncherReached work on the
 * same state file, and RemoveLeftovers deletes whatever that file does not name.
 */
#include "resources/ContentInstaller.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"
#include "resources/AppConfig.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/CryptographHelper.h"
#include "resources/Loader.h"
#include "startup/ExceptionHandler.h"
#include "startup/SingtonMng.h"

namespace fs = std::filesystem;

namespace redoubt {

// What the worker needs, copied on the frame loop; `stop` and `finished` are shared with it.
struct ContentInstaller::Job {
  fs::path folder, root, link;
  // Set once Check has accepted the update; Stage dereferences it without a test, so it must not
  // be null when RunJob starts.
  std::shared_ptr<AppConfig> manifest;
  std::string installedVersion;
  // Empty when InstallNow made the job, or when the caller of Install passed no callback.
  std::function<void(bool, std::string)> done;
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  bool ok = false;        // written by the worker before `finished`
  std::string message;    // likewise
};

namespace {

// 1 MiB. Stage allocates one block of this size and reuses it for each copy and hash.
constexpr size_t kCopyBlock = 1 << 20;

// ---- the state file and the link ------------------------------------------------------------

struct InstallState {
  // `previous` is empty after a first adoption and after a rollback; there is then no slot to fall
  // back to.
  std::string current, previous;    // slot names
  std::string version, previousVersion;
  bool trial = false;               // committed, the launcher not reached yet
  // Raised by RecoverAtBoot and written back in the same boot, so a crash later in that boot still
  // counts.
  int boots = 0;                    // boots on trial so far
};

fs::path RootFolder() { return fs::path(engine::Application::persistentDataPath()) / "content"; }
fs::path LinkFolder() { return AssetBundlePathDefine::deCompressPath(); }

// Raises the current errno as an exception. Within Stage it ends the install, because RunJob
// catches it and turns it into the job's message.
[[noreturn]] void FailErrno(const std::string& what, const fs::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// A rename is atomic but not yet durable: the folder that holds the name has to be flushed as
// well, or a power loss may bring the old entry back.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) FailErrno("cannot open", folder);
  const int result = ::fsync(fd);
  ::close(fd);
  if (result != 0) FailErrno("cannot flush", folder);
}

// A missing file and a damaged one both give nullopt. The parser is told not to throw, so
// malformed text yields a value that is no object and fails the test below.
std::optional<InstallState> ReadState(const fs::path& root) {
  std::ifstream in(root / "state.json");
  if (!in) return std::nullopt;
  auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object() || !json.contains("current") || !json["current"].is_string()) {
    engine::Log::Error("content state " + (root / "state.json").string() + " is damaged; it is ignored");
    return std::nullopt;
  }
  // value() falls back to the default for a missing key only; a key that holds the wrong type
  // throws.
  InstallState s;
  s.current = json.value("current", "");
  s.previous = json.value("previous", "");
  s.version = json.value("version", "");
  s.previousVersion = json.value("previousVersion", "");
  s.trial = json.value("trial", false);
  s.boots = json.value("boots", 0);
  return s;
}

// Replaces the state file in one rename, after its bytes are on disk: the commit point.
void WriteState(const fs::path& root, const InstallState& s) {
  const nlohmann::json json = {{"current", s.current}, {"previous", s.previous}, {"version", s.version},
                               {"previousVersion", s.previousVersion}, {"trial", s.trial}, {"boots", s.boots}};
  const fs::path fresh = root / "state.json.new";
  const std::string text = json.dump(2);
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) FailErrno("cannot create", fresh);
  // A short write counts as a failure, so state.json is replaced only when the whole text was
  // written and flushed. After a failure the ".new" file stays until RemoveLeftovers runs.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) FailErrno("cannot write", fresh);
  fs::rename(fresh, root / "state.json");
  SyncFolder(root);
}

// Makes the update folder a link to `slot` (relative, so the data folder may move), in one rename.
// A real folder in its place (content from before slots) is moved aside first.
void PointLinkAt(const fs::path& link, const std::string& slot) {
  // A relative target is resolved from the folder the link is in, so "content/c5" works only while
  // the link and the content folder are siblings.
  const fs::path target = fs::path("content") / slot;
  std::error_code ec;
  const auto status = fs::symlink_status(link, ec);
  // RecoverAtBoot calls this at each boot that has a state; when the link is already right,
  // nothing on disk changes.
  if (fs::is_symlink(status) && fs::read_symlink(link, ec) == target) return;
  fs::path fresh = link;
  fresh += ".new";
  // A run killed before the final rename may have left this name behind, and creating the link
  // would fail on an existing entry.
  fs::remove(fresh, ec);
  fs::create_directory_symlink(target, fresh);
  // A link cannot be renamed over a real folder, so the folder has to move first. Between the two
  // renames the path does not exist; after a kill at that point, RecoverAtBoot calls this method
  // again and creates the link.
  if (fs::is_directory(status) && !fs::is_symlink(status)) {
    // Below the content folder and named by no state, so the next RemoveLeftovers deletes it.
    const fs::path aside = link.parent_path() / "content" / "legacy.old";
    fs::remove_all(aside, ec);
    fs::rename(link, aside);
  }
  fs::rename(fresh, link);
  SyncFolder(link.parent_path());
}

// Removes everything below the content folder that the state does not name (stages, old slots).
void RemoveLeftovers(const fs::path& root, const std::optional<InstallState>& state) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    const std::string name = entry.path().filename().string();
    // Without a state, every slot goes too. Stages, "state.json.new" and "legacy.old" match none
    // of these names and go in either case; an empty `previous` matches no entry.
    if (name == "state.json" || (state && (name == state->current || name == state->previous))) continue;
    // Errors are dropped on purpose of the shared `ec`: an entry that cannot be removed is tried
    // again at the next install or boot.
    fs::remove_all(entry.path(), ec);
  }
}

std::string NextSlot(const fs::path& root) {
  long highest = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    const std::string name = entry.path().filename().string();
    long n = 0;
    // Parsing stops at the first character that is no digit, so "c7.stage" counts as 7. With "c3"
    // and "c4" present the answer is "c5"; an empty or missing folder gives "c1".
    if (name.size() > 1 && name[0] == 'c' &&
        std::from_chars(name.data() + 1, name.data() + name.size(), n).ec == std::errc())
      highest = std::max(highest, n);
  }
  return "c" + std::to_string(highest + 1);
}

// ---- files --------------------------------------------------------------------------------

class Md5 {
 public:
  Md5() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr); }
  ~Md5() { EVP_MD_CTX_free(ctx_); }
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  void Add(const uint8_t* data, size_t size) { EVP_DigestUpdate(ctx_, data, size); }
  // Finishes the digest, so it may be called once, after the last Add.
  std::string Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_, digest, &length);
    return CryptographHelper::ToHex(engine::ByteView(digest, length));
  }

 private:
  EVP_MD_CTX* ctx_;
};

// Closes its descriptor when the scope ends, which covers the exceptions CopyAndHash throws
// halfway through a file.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads `from` once: copies it to `to` (when given) and answers its size and MD5.
std::pair<int64_t, std::string> CopyAndHash(const fs::path& from, const fs::path* to, std::vector<uint8_t>& block) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so a link
  // put there after Check looked at the folder is not followed.
  Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (in.fd < 0) FailErrno("cannot open", from);
  Fd out;
  if (to) {
    // O_EXCL demands that the target does not exist yet, so a file already staged is not
    // overwritten.
    out.fd = ::open(to->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out.fd < 0) FailErrno("cannot create", *to);
  }
  Md5 md5;
  int64_t size = 0;
  for (;;) {
    const ssize_t n = ::read(in.fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailErrno("cannot read", from);
    if (n == 0) break;
    // The hash is taken from the same block that is written out, so a matching MD5 speaks for the
    // bytes handed to the copy and not for a second reading of the source.
    md5.Add(block.data(), static_cast<size_t>(n));
    size += n;
    // A write may take fewer bytes than asked, so the rest is offered again from `done`. Without a
    // target the loop body does not run.
    for (ssize_t done = 0; to && done < n;) {
      const ssize_t w = ::write(out.fd, block.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) FailErrno("cannot write", *to);
      done += w;
    }
  }
  return {size, md5.Hex()};
}

// Every file the manifest lists, with its size and MD5; the manifest bundle itself has none.
struct Listed {
  std::string name;
  int64_t size = -1;
  std::string md5;
};

// The arrays are parallel: entry i of `sizes` and `md5ForCheck` belongs to entry i of `abs`, and
// likewise for the scripts. `md5ForCheck` is the MD5 of the file as stored, which is what
// CopyAndHash computes; `md5` is a digest of the contents and would not match.
std::vector<Listed> ListedFiles(const AppConfig& m) {
  std::vector<Listed> files{{AppConfig::BundleFileName(), -1, {}}};
  const auto& d = m.depends;
  for (size_t i = 0; i < d.abs.size(); ++i) files.push_back({d.abs[i], d.sizes[i], d.md5ForCheck[i]});
  for (size_t i = 0; i < d.luas.size(); ++i) files.push_back({d.luas[i], d.luaSizes[i], d.luaMd5s[i]});
  return files;
}

// Listed names are appended to the update, slot and stage folders. One such as "../state.json"
// would lead out of them, and an absolute path would replace them altogether.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// "1.3.207" against "1.3.99": part by part, numbers as numbers.
int CompareVersions(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    const size_t ai = std::min(a.find('.', i), a.size()), bj = std::min(b.find('.', j), b.size());
    // A part that has run out counts as "0", so "1.3" equals "1.3.0".
    const std::string pa = i < a.size() ? a.substr(i, ai - i) : "0", pb = j < b.size() ? b.substr(j, bj - j) : "0";
    long na = 0, nb = 0;
    const bool numbers = std::from_chars(pa.data(), pa.data() + pa.size(), na).ec == std::errc() &&
                         std::from_chars(pb.data(), pb.data() + pb.size(), nb).ec == std::errc();
    // In "1.3.207" against "1.3.99" the first two parts tie and 207 > 99 gives 1, where a text
    // comparison would give -1. A part that does not begin with a number makes that pair compare
    // as text; "7b" still reads as 7.
    if (numbers ? na != nb : pa != pb) return numbers ? (na < nb ? -1 : 1) : (pa < pb ? -1 : 1);
    i = ai + 1;
    j = bj + 1;
  }
  return 0;
}

// Step 1, on the frame loop: the signed manifest of `folder`, or none with `message` set.
std::shared_ptr<AppConfig> Check(const fs::path& folder, const std::string& installedVersion, std::string& message) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    message = "the update folder " + folder.string() + " does not exist";
    return nullptr;
  }
  const fs::path manifestFile = folder / AppConfig::BundleFileName();
  std::string error;
  // The status is that of the entry itself, so a manifest that is a symbolic link is not opened.
  // `error` then stays empty and the message says it is missing.
  auto manifest = fs::is_regular_file(fs::symlink_status(manifestFile, ec))
                      ? Loader::BlockLoadSignedManifest(manifestFile.string(), &error)
                      : nullptr;
  if (!manifest) {
    message = "the update's manifest " + manifestFile.string() + " is refused: " + (error.empty() ? "it is missing" : error);
    return nullptr;
  }
  std::unordered_set<std::string> listed;
  for (const auto& file : ListedFiles(*manifest)) {
    if (!PlainName(file.name)) {
      message = "the manifest lists \"" + file.name + "\", which is not a plain file name";
      return nullptr;
    }
    listed.insert(file.name);
  }
  // Only surplus entries are refused. A listed file that is absent passes, because Stage can take
  // it from the current slot or leave it to the package.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const auto status = entry.symlink_status(ec);
    if (!fs::is_regular_file(status) || !listed.count(name)) {
      message = "File:" + name +
                (fs::is_directory(status) ? " is a folder"
                 : fs::is_symlink(status) ? " is a symbolic link"
                                          : " is not listed in the manifest") +
                "; the update is not installed";
      return nullptr;
    }
  }
  // An equal version may be installed again. An empty installed version means there is nothing to
  // compare with.
  if (!installedVersion.empty() && CompareVersions(manifest->version, installedVersion) < 0) {
    message = "the update's content version " + manifest->version + " is older than the installed content's " +
              installedVersion + "; it is not installed";
    return nullptr;
  }
  return manifest;
}

// Content from before slots (or none): copied into a first slot, committed as the current content.
InstallState AdoptLegacy(const fs::path& root, const fs::path& link, const std::string& version, std::vector<uint8_t>& block) {
  // `trial` stays false: this content was already in use, so its boots are not counted.
  InstallState s;
  s.current = NextSlot(root);
  s.version = version;
  const fs::path stage = root / (s.current + ".stage");
  fs::create_directories(stage);
  std::error_code ec;
  const auto status = fs::symlink_status(link, ec);
  // When the link path is missing or already a symbolic link, nothing is copied and the first slot
  // starts out empty.
  if (fs::is_directory(status) && !fs::is_symlink(status))
    for (const auto& entry : fs::directory_iterator(link)) {
      if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;  // loaders read only plain files at the top
      const fs::path to = stage / entry.path().filename();
      // A hard link needs no extra space, and its data survives the later removal of the old
      // folder. Where the file system refuses one, the file is copied.
      fs::create_hard_link(entry.path(), to, ec);
      if (ec) CopyAndHash(entry.path(), &to, block);
    }
  SyncFolder(stage);
  // The slot gets its final name before the state mentions it, and the state is written before the
  // link moves. Killed before WriteState, the old folder is untouched and the slot counts as a
  // leftover.
  fs::rename(stage, root / s.current);
  SyncFolder(root);
  WriteState(root, s);
  PointLinkAt(link, s.current);
  return s;
}

// Steps 2 and 3 (the worker).
bool Stage(ContentInstaller::Job& job, std::string& message) {
  std::vector<uint8_t> block(kCopyBlock);
  fs::create_directories(job.root);
  std::optional<InstallState> state = ReadState(job.root);
  if (!state) {
    RemoveLeftovers(job.root, std::nullopt);  // a slot a killed first install left unnamed
    state = AdoptLegacy(job.root, job.link, job.installedVersion, block);
  }
  RemoveLeftovers(job.root, state);

  InstallState next;
  next.current = NextSlot(job.root);
  // With c2 current and c1 previous, the new slot is c3 and c2 becomes the fallback; c1 goes in
  // the last RemoveLeftovers, after the commit.
  next.previous = state->current;
  next.version = job.manifest->version;
  next.previousVersion = state->version.empty() ? job.installedVersion : state->version;
  next.trial = true;
  const fs::path stage = job.root / (next.current + ".stage");
  const fs::path old = job.root / state->current;
  fs::create_directories(stage);

  for (const Listed& file : ListedFiles(*job.manifest)) {
    // The flag is looked at between files only. Once the loop has ended, the install runs on to
    // its commit even if a stop is requested.
    if (job.stop.load()) {
      message = "the install was stopped";
      return false;
    }
    const fs::path from = job.folder / file.name, to = stage / file.name;
    std::error_code ec;
    if (fs::exists(from, ec)) {
      // A cheap test that spares reading a file of the wrong size. The bytes actually copied are
      // counted again below, and that count decides.
      if (file.size >= 0 && static_cast<int64_t>(fs::file_size(from)) != file.size) {
        message = "File:" + file.name + " has " + std::to_string(fs::file_size(from)) + " bytes, the manifest lists " +
                  std::to_string(file.size);
        return false;
      }
      auto [size, md5] = CopyAndHash(from, &to, block);
      // The manifest bundle has size -1 and skips this test; Check has already verified its
      // signature.
      if (file.size >= 0 && (size != file.size || md5 != file.md5)) {
        message = "File:" + file.name + " md5 verify failed, the md5 is " + md5 + ",and needed md5 is " + file.md5;
        return false;
      }
    } else if (fs::is_regular_file(old / file.name, ec) && CopyAndHash(old / file.name, nullptr, block).second == file.md5) {
      // Both slots then share one file on disk, so files in a slot must not be edited in place: a
      // change would show up in the fallback slot too.
      fs::create_hard_link(old / file.name, to, ec);  // unchanged: the same bytes, no copy
      if (ec) CopyAndHash(old / file.name, &to, block);
    }
    // Otherwise the package's own file serves, as without an update.
  }
  // One flush for the whole stage: every file's bytes are on disk before the rename names them.
  const int fd = ::open(stage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // syncfs flushes the whole file system that holds the stage, file data included; fsync then
  // covers the stage folder itself.
  if (fd < 0 || ::syncfs(fd) != 0 || ::fsync(fd) != 0) {
    if (fd >= 0) ::close(fd);
    FailErrno("cannot flush", stage);
  }
  ::close(fd);
  // The rename has to be on disk before state.json names the slot, or a power loss could leave a
  // state that points at nothing.
  fs::rename(stage, job.root / next.current);
  SyncFolder(job.root);
  WriteState(job.root, next);  // the commit
  PointLinkAt(job.link, next.current);
  RemoveLeftovers(job.root, next);
  message = "content " + next.version + " installed";
  return true;
}

void RunJob(ContentInstaller::Job& job) {
  // An exception that leaves a thread's function ends the process, so a failure in Stage becomes
  // an ordinary result here.
  try {
    job.ok = Stage(job, job.message);
  } catch (const std::exception& e) {
    job.ok = false;
    job.message = std::string("the install failed: ") + e.what();
  }
  if (!job.ok) {  // nothing was committed: the stage goes
    // The state is read again rather than assumed: if the error came after state.json was
    // replaced, for instance from PointLinkAt, the new slot is named there and must be kept.
    RemoveLeftovers(job.root, ReadState(job.root));
  }
  // Stored last: Update reads `ok` and `message` only after it has seen this flag, so both are
  // complete by then.
  job.finished.store(true);
}

// The paths are worked out here, on the caller's thread, so the worker need not ask the engine for
// them.
std::shared_ptr<ContentInstaller::Job> MakeJob(const std::string& folder, const std::string& installedVersion) {
  auto job = std::make_shared<ContentInstaller::Job>();
  job->folder = folder;
  job->root = RootFolder();
  job->link = LinkFolder();
  job->installedVersion = installedVersion;
  return job;
}

// Empty while no AppConfig is loaded; Check then skips its version comparison.
std::string InstalledVersion() { return AppConfig::instance() ? AppConfig::instance()->version : std::string(); }

}  // namespace

ContentInstaller* ContentInstaller::instance() { return SingtonMng::GetMono<ContentInstaller>(); }

std::shared_ptr<AppConfig> ContentInstaller::ReadManifest(const std::string& file) {
  std::string error;
  auto manifest = Loader::BlockLoadSignedManifest(file, &error);
  if (!manifest) engine::Log::Error("Manifest " + file + " is refused: " + error);
  return manifest;
}

void ContentInstaller::Install(const std::string& folder, std::function<void(bool, std::string)> done) {
  // Holds `done` by reference, so it may be used only until `done` is moved into the job.
  auto fail = [&done](const std::string& message) {
    engine::Log::Error(message);
    if (done) done(false, message);
  };
  ContentInstaller* self = instance();
  // `job_` stays set until Update has collected the result, so a call made after the worker ended
  // but before that step is refused as well.
  if (self->job_) return fail("an install is already running");
  auto job = MakeJob(folder, InstalledVersion());
  std::string message;
  job->manifest = Check(job->folder, job->installedVersion, message);
  if (!job->manifest) return fail(message);
  job->done = std::move(done);
  self->Run(std::move(job));
}

void ContentInstaller::Run(std::shared_ptr<Job> job) {
  job_ = std::move(job);
  // The thread holds its own reference to the job, so the job stays alive while the worker uses
  // it.
  worker_ = std::thread([job = job_] { RunJob(*job); });
}

void ContentInstaller::Update() {
  if (!job_ || !job_->finished.load()) return;
  // The worker has nothing left to do after setting `finished`, so this hardly waits. It is still
  // required: a std::thread that is joinable must not be assigned to or destroyed.
  worker_.join();
  // `job_` is emptied before the callback runs, so `done` may start the next install.
  auto job = std::move(job_);
  if (job->ok) engine::Log::Info(job->message);
  else engine::Log::Error(job->message);
  if (job->done) job->done(job->ok, job->message);
}

// Waits for the worker to finish its current file, or the commit if it is past the last one. The
// callback is not called, even if a result was ready.
void ContentInstaller::OnDestroy() {
  if (!job_) return;
  job_->stop.store(true);
  worker_.join();
  job_.reset();
}

// Works without the service and its `job_`, so the caller must see to it that no other install is
// using the content folder.
bool ContentInstaller::InstallNow(const std::string& folder, const std::string& installedVersion, std::string& message) {
  auto job = MakeJob(folder, installedVersion);
  job->manifest = Check(job->folder, installedVersion, message);
  if (!job->manifest) return false;
  RunJob(*job);
  message = job->message;
  return job->ok;
}

void ContentInstaller::RecoverAtBoot() {
  const fs::path root = RootFolder();
  try {
    std::optional<InstallState> state = ReadState(root);
    if (state && state->trial) {
      // Raised before the comparison: with kTrialBoots at 3, the first three boots store 1, 2 and
      // 3, and the fourth reaches 4 and rolls back. Without a previous slot the content stays on
      // trial.
      if (++state->boots > kTrialBoots && !state->previous.empty()) {
        ExceptionHandler::HandleWorseException("content " + state->version + " did not reach the launcher in " +
                                               std::to_string(kTrialBoots) + " boots; rolled back to content " +
                                               state->previousVersion);
        // The restored slot is not on trial and has no fallback of its own. The failed slot is no
        // longer named, so RemoveLeftovers below deletes it.
        state = InstallState{state->previous, "", state->previousVersion, "", false, 0};
      }
      // Saved before the link is touched, so a kill from here on leaves a state that the next boot
      // can finish applying.
      WriteState(root, *state);
    }
    // Repairs an install killed between writing the state and moving the link, and carries out a
    // rollback made above.
    if (state) PointLinkAt(LinkFolder(), state->current);
    RemoveLeftovers(root, state);
  } catch (const std::exception& e) {
    ExceptionHandler::HandleWorseException(std::string("the installed content cannot be recovered: ") + e.what());
  }
}

void ContentInstaller::LauncherReached() {
  const fs::path root = RootFolder();
  try {
    std::optional<InstallState> state = ReadState(root);
    // Content that has already been kept returns here, so later launches write nothing.
    if (!state || !state->trial) return;
    state->trial = false;
    state->boots = 0;
    WriteState(root, *state);
    engine::Log::Info("content " + state->version + " reached the launcher; it is kept");
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("the content state cannot be written: ") + e.what());
  }
}

}  // namespace redoubt
