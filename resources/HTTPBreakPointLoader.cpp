/*
 * Downloads one file into a temporary file beside its target and moves it into place once all
 * bytes are there, so a broken run can continue from what it kept. Init asks the server for the
 * size and weighs the leftover part, CheckFinish tells whether the target is there, BeginLoad
 * starts the worker, and Update turns the worker's end into callbacks or a delayed retry.
 * BeginLoad relies on the total that Init found. Worker and frame loop share just the status, the
 * two sizes and the working flag; the rest is copied into a Job.
 */
#include "resources/HTTPBreakPointLoader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "resources/BlockingHttpRequest.h"
#include "resources/WritablePath.h"
#include "startup/QuickAcessUtils.h"

namespace fs = std::filesystem;

namespace redoubt {
namespace {

// The worker and the frame loop use these without a mutex. On a platform where they would need a
// hidden lock, the build stops instead.
static_assert(std::atomic<int64_t>::is_always_lock_free && std::atomic<DownLoadStatus>::is_always_lock_free);

// The temporary file, written with plain system calls so chunks go straight to the file.
class PartFile {
 public:
  // Opens an existing file positioned at its end, or creates an empty one.
  explicit PartFile(const std::string& path) : path_(path) {
    // No O_TRUNC: the bytes already there are what a resumed download continues from.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) Fail("cannot open");
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) Fail("cannot seek in");
    size_ = end;
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() { Close(); }

  int64_t size() const { return size_; }

  void Append(engine::ByteView bytes) {
    // A write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // with the rest. `size_` counts only what was really written and stays right when a later
    // write fails.
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("cannot write");
      bytes = bytes.subspan(static_cast<size_t>(n));
      size_ += n;
    }
  }
  void Truncate() {
    // Emptying a file does not move the write position; without the seek the next chunk would land
    // at the old offset, behind a hole of zeros.
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) Fail("cannot empty");
    size_ = 0;
  }
  // Written straight through (no user-space buffer), so closing is the flush. No fsync: waiting for
  // the disk would halve the download rate, and an update whose file a crash tore fails its digest check.
  void Finish() {
    // `fd_` is cleared before the result is looked at, so after a failed close the destructor does
    // not close the same number again, which may by then belong to another file.
    if (::close(std::exchange(fd_, -1)) != 0) Fail("cannot close");
  }
  void Close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  [[noreturn]] void Fail(const char* what) const {
    throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path_);
  }
  std::string path_;
  int fd_ = -1;
  int64_t size_ = 0;
};

std::string Announces(const std::string& url, int64_t bytes) {
  return url + " announces " + std::to_string(bytes) + " bytes, more than the setting \"download_max_bytes\" allows";
}

struct Limits {
  int64_t maxBytes = int64_t{4} << 30;  // for answers that announce no size
  int64_t minRate = 1024;               // bytes a second ...
  int minRateSeconds = 30;              // ... averaged over this long
};

// The settings' limits (the defaults without settings, as in tools and some tests).
Limits CurrentLimits() {
  Limits limits;
  if (!engine::Settings::HasCurrent()) return limits;
  const auto& s = engine::Settings::Current();
  limits.maxBytes = s.Integer("download_max_bytes", limits.maxBytes);
  limits.minRate = s.Integer("download_min_rate", limits.minRate);
  limits.minRateSeconds = static_cast<int>(s.Integer("download_min_rate_seconds", limits.minRateSeconds));
  return limits;
}

// A missing file reads as empty text, which stands for "no validator known".
std::string ReadValidator(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteValidator(const std::string& path, const std::string& validator) {
  std::error_code ignored;
  // An answer without a validator removes the old one, which would otherwise describe content
  // other than the bytes now being stored.
  if (validator.empty()) {
    fs::remove(path, ignored);
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << validator;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void MoveIntoPlace(const std::string& from, const std::string& to) {
  // The target is never replaced: a file already there is someone else's.
  if (fs::exists(to)) throw std::runtime_error("cannot move " + from + " to " + to + ": the file already exists");
  // Both names lie in the same folder, so the rename is one step and the target never appears half
  // written.
  fs::rename(from, to);
}

}  // namespace

// The worker uses this object, so it must have ended before the members go. Clearing the flag
// first keeps the join from waiting for the rest of the download.
HTTPBreakPointLoader::~HTTPBreakPointLoader() {
  working_ = false;
  JoinWorker();
}

void HTTPBreakPointLoader::JoinWorker() {
  if (dowloadThread.joinable()) dowloadThread.join();
}

std::string HTTPBreakPointLoader::RefusedPaths() const {
  for (const std::string& path : {to, tmpPath, validatorPath()})
    if (std::string refused = WritablePath::Refusal(path); !refused.empty()) return refused;
  return {};
}

// Sets the total from the server's answer and the current size from the temporary file. A refused
// path or a failed probe is only logged and leaves both sizes as they were.
void HTTPBreakPointLoader::Init() {
  if (dowloadThread.joinable()) {  // two runs on one temporary file would mix their bytes
    working_ = false;
    JoinWorker();
  }
  // A retry still waiting would later start a run of its own on top of the new one.
  if (retryPending_) {
    StopTask(retryTask_);
    retryPending_ = false;
  }
  status_ = DownLoadStatus::None;
  retryCount = 0;
  tmpPath = to + ".tmp";
  if (std::string refused = RefusedPaths(); !refused.empty()) {
    engine::Log::Error(refused);
    return;
  }
  try {
    BlockingHttpRequest probe(url, Timeout, ReadWriteTimeout);
    probe.SetDeadline(kProbeDeadlineMs);
    HttpResponseHead head;
    bool answered = false;
    const auto result = probe.Perform(
        [&](const HttpResponseHead& h) {
          head = h;
          answered = true;
          return false;  // the head is all we need
        },
        [](engine::ByteView) { return false; });
    // Stopping after the head is the normal end of this probe, so `answered` and not the outcome
    // tells whether the server replied.
    if (!answered) throw std::runtime_error(result.error);
    if (head.status >= 400)
      throw std::runtime_error("the server answered " + std::to_string(head.status) + " for " + url);

    int64_t present = fs::exists(tmpPath) ? static_cast<int64_t>(fs::file_size(tmpPath)) : 0;
    const std::string kept = ReadValidator(validatorPath());
    const std::string current = head.Validator();
    // Only two known and different validators discard the part. If either is missing the bytes
    // stay, and Download still compares the sizes.
    if (present > 0 && !kept.empty() && !current.empty() && kept != current) {
      engine::Log::Info(url + " changed on the server; the partial download starts over");
      fs::remove(tmpPath);
      fs::remove(validatorPath());
      present = 0;
    }
    totalSize_ = head.contentLength;
    curSize_ = present;
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

bool HTTPBreakPointLoader::CheckFinish() {
  if (tmpPath.empty()) tmpPath = to + ".tmp";
  if (std::string refused = RefusedPaths(); !refused.empty()) {
    engine::Log::Error(refused);
    return false;
  }
  try {
    // A target that exists counts as complete whatever its size. Otherwise a temporary file that
    // already holds all bytes, as after a failed move, is put in place without another download.
    if (fs::exists(to)) return true;
    if (totalSize_.load() != curSize_.load() || !fs::exists(tmpPath)) return false;
    MoveIntoPlace(tmpPath, to);
    std::error_code ignored;
    fs::remove(validatorPath(), ignored);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    return false;
  }
}

void HTTPBreakPointLoader::BeginLoad() {
  if (dowloadThread.joinable()) {  // a retry finds its run ended; a second BeginLoad stops the first
    working_ = false;
    JoinWorker();
  }
  if (retryPending_) {
    StopTask(retryTask_);
    retryPending_ = false;
  }
  if (tmpPath.empty()) tmpPath = to + ".tmp";
  // Set here rather than on the worker, so a stop that comes before the thread runs is not lost.
  status_ = DownLoadStatus::DownLoading;
  working_ = true;
  const Limits limits = CurrentLimits();
  // Everything is copied here on the frame loop's thread, so later changes to the paths or
  // timeouts cannot race with the running worker.
  Job job{url, to, tmpPath, validatorPath(), RefusedPaths(), Timeout, ReadWriteTimeout,
          limits.maxBytes, limits.minRate, limits.minRateSeconds};
  dowloadThread = std::thread([this, job = std::move(job)] { Download(job); });
}

// The worker. Publishes its end (Finish or Error) only after the file is closed, so the frame loop
// may start the next run the moment it sees it.
void HTTPBreakPointLoader::Download(const Job& job) {
  DownLoadStatus outcome = DownLoadStatus::Error;
  try {
    if (!job.refused.empty()) throw std::runtime_error(job.refused);
    // PartFile creates a missing file but not its folder, so the folder has to be made before it
    // opens.
    const bool resuming = fs::exists(job.tmpPath);
    if (!resuming) {
      const fs::path folder = fs::path(job.to).parent_path();
      if (!folder.empty()) QuickAcessUtils::CheckDirectory(folder.string(), false);
    }
    PartFile file(job.tmpPath);
    const int64_t offset = file.size();
    const int64_t total = totalSize_.load();

    if (total > job.maxBytes) throw std::runtime_error(Announces(job.url, total));
    BlockingHttpRequest request(job.url, job.timeoutMs, job.readWriteTimeoutMs);
    request.SetMinimumRate(job.minRate, job.minRateSeconds);
    if (offset > 0) {
      // With 300 bytes kept, this asks for the content from byte 300 on. If-Range makes the server
      // send the whole file instead when it no longer matches the stored validator.
      request.SetRangeFrom(offset);
      request.SetIfRange(ReadValidator(job.validatorPath));
    }

    std::string refused;  // why the answer cannot continue this file
    bool finished = false;
    // No exception may cross libcurl's callbacks: a failure inside one ends the run instead.
    auto guarded = [&refused](auto&& step) {
      return [&refused, step](auto&&... args) {
        try {
          return step(args...);
        } catch (const std::exception& e) {
          refused = e.what();
          return false;
        }
      };
    };
    auto onHead = guarded([&](const HttpResponseHead& head) {
      // The content length of a 206 covers only the part sent: resuming at 300 of 1000 announces
      // 700. The size to check against the limit is therefore the range's total.
      if (const int64_t whole = head.status == 206 ? head.RangeTotal() : head.contentLength; whole > job.maxBytes) {
        refused = Announces(job.url, whole);
        return false;
      }
      if (offset > 0 && head.status == 206) {
        // Appending a range that starts elsewhere would leave bytes out or store some twice.
        if (head.RangeStart() != offset) {
          refused = "the server sent a range from " + std::to_string(head.RangeStart()) + " instead of " +
                    std::to_string(offset) + " for " + job.url;
          return false;
        }
        // A negative size means unknown, on either side, and skips the comparison.
        if (const int64_t whole = head.RangeTotal(); whole >= 0 && total >= 0 && whole != total) {
          refused = "the file is now " + std::to_string(whole) + " bytes instead of " + std::to_string(total) +
                    " on the server: " + job.url;
          return false;
        }
      } else if (head.status == 200) {
        if (head.contentLength >= 0 && total >= 0 && head.contentLength != total) {
          refused = "the file is now " + std::to_string(head.contentLength) + " bytes instead of " +
                    std::to_string(total) + " on the server: " + job.url;
          return false;
        }
        if (file.size() > 0) {  // the range was ignored or the content changed: the whole file again
          engine::Log::Info("the server sent the whole file again; " + job.tmpPath + " starts over");
          file.Truncate();
        }
        // Stored before the first body byte, so a part left by a broken run has the validator of
        // its own content. A 206 continues the same content and keeps the stored one.
        WriteValidator(job.validatorPath, head.Validator());
      } else {
        refused = "the server answered " + std::to_string(head.status) + " for " + job.url;
        return false;
      }
      curSize_ = file.size();
      // An empty file (total 0) has no body chunk to wait for, so its head already finishes the
      // run.
      if (file.size() == total) {
        finished = true;
        return false;
      }
      return true;
    });
    auto onBody = guarded([&](engine::ByteView chunk) {
      // With a known total the limit was checked before the request; without one it can only be
      // enforced as the bytes arrive.
      if (total < 0 && file.size() + static_cast<int64_t>(chunk.size()) > job.maxBytes) {
        refused = job.url + " sent more than the " + std::to_string(job.maxBytes) +
                  " bytes the setting \"download_max_bytes\" allows";
        return false;
      }
      // Surplus bytes are cut off: with 990 of 1000 stored, a chunk of 64 is shortened to 10, and
      // the size then meets the total exactly.
      if (total >= 0 && file.size() + static_cast<int64_t>(chunk.size()) > total)
        chunk = chunk.first(static_cast<size_t>(total - file.size()));
      file.Append(chunk);
      curSize_ = file.size();
      if (file.size() == total) {
        finished = true;
        return false;
      }
      return true;
    });

    const auto result = request.Perform(onHead, onBody, &working_);
    // A callback that returns false also ends the transfer, so its own reason goes before the
    // request's result, which would not name it.
    if (!refused.empty()) throw std::runtime_error(refused);
    if (finished) {
      // Closing comes before the move, so a file whose close fails keeps its temporary name and
      // never becomes the target.
      file.Finish();
      MoveIntoPlace(job.tmpPath, job.to);
      std::error_code ignored;
      fs::remove(job.validatorPath, ignored);
      outcome = DownLoadStatus::Finish;
    } else if (result.outcome == BlockingHttpRequest::Outcome::Failed) {
      throw std::runtime_error(result.error);
    } else if (result.outcome == BlockingHttpRequest::Outcome::Complete) {
      throw std::runtime_error("the body ended after " + std::to_string(file.size()) + " of " +
                               std::to_string(total) + " bytes: " + job.url);
    }
    // Otherwise stopped: an Error without a log line.
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("下载出错：") + e.what());
  }
  status_ = outcome;
}

void HTTPBreakPointLoader::OnEnable() {
  if (retryPending_) retryTask_ = StartTask(RetryAfterASecond());  // the wait stopped with the disable
}

void HTTPBreakPointLoader::Update() {
  // The stopped run ends as Error and so takes the retry path below.
  if (engine::Input::KeyDown(engine::KeyCode::F12)) working_ = false;
  switch (status_.load()) {
    case DownLoadStatus::Error:
      if (retryCount < kMaxRetries) {
        ++retryCount;
        // Leaving Error at once keeps the next frame from counting the same failure again while
        // the retry waits.
        status_ = DownLoadStatus::DownLoading;
        retryPending_ = true;
        retryTask_ = StartTask(RetryAfterASecond());
        if (retryEvent) retryEvent(retryCount, kMaxRetries);
      } else {
        status_ = DownLoadStatus::None;
        if (err) err();
      }
      break;
    case DownLoadStatus::Finish:
      // Cleared before the callback, so it fires once per run, and a download started inside it
      // does not have its status overwritten.
      status_ = DownLoadStatus::None;
      if (suc) suc();
      break;
    case DownLoadStatus::DownLoading:
      if (progress) {
        const int64_t total = totalSize_.load();
        // An unknown or zero total reports 0 rather than dividing by it; 250 of 1000 bytes report
        // 0.25.
        progress(total > 0 ? static_cast<double>(curSize_.load()) / static_cast<double>(total) : 0.0);
      }
      break;
    default:
      break;
  }
}

// Does not join, so disabling never holds up the frame; the worker ends by itself and the next
// Init or BeginLoad collects it. A pending retry stays marked for OnEnable.
void HTTPBreakPointLoader::OnDisable() { working_ = false; }

void HTTPBreakPointLoader::OnDestroy() {
  working_ = false;
  JoinWorker();
}

engine::FrameTask HTTPBreakPointLoader::RetryAfterASecond() {
  co_await engine::WaitSeconds{1};
  // Cleared before BeginLoad, which would otherwise find a pending retry and stop the very task it
  // is running in.
  retryPending_ = false;
  retryTask_ = {};
  BeginLoad();
}

}  // namespace redoubt
