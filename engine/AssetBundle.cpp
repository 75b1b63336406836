/*
 * Opens asset bundles from files or memory and turns their entries into live objects. Opening
 * reads the table into a shared, read-only Data, and Open then registers the bundle under its
 * name, which only one loaded bundle may hold. A load finds an entry by name and type, tries a
 * cache of weak pointers, then decodes the bytes and resolves references in this bundle and its
 * open dependencies. The asynchronous forms hand a Job to a worker, which publishes its result
 * through `ready` for Poll to collect. One mutex guards the registry and another each bundle's
 * cache; decoding runs outside both.
 */
#include "engine/AssetBundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "engine/Log.h"
#include "engine/ObjectTemplate.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/Utf.h"
#include "engine/WorkerPool.h"

namespace engine {

// What an open bundle reads from: its file (kept open, read at offsets, so any thread may read and
// nothing but the table is held in memory) or a whole image given in memory.
struct AssetBundle::Data {
  BundleToc toc;
  // One key can hold several entries: names may differ only in case, or be shared by entries of
  // different kinds. The numbers index toc.entries, so the table must not change after Index.
  std::map<std::string, std::vector<size_t>, std::less<>> byName;  // lower-case name → entries
  Bytes memory;
  // Negative means the bundle reads from `memory`.
  int fd = -1;
  std::string source;  // the path, for errors

  Data() = default;
  // A copy would close the same descriptor a second time.
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
  ~Data() {
    if (fd >= 0) close(fd);
  }

  // Fills `out` with the entry's unpacked bytes. A deflated entry goes through DecodeEntry; one
  // stored as it is only needs CheckEntry before its buffer is handed over.
  bool ReadEntry(const BundleEntry& entry, Bytes& out, std::string* error) const {
    if (fd < 0) return bundle_format::ReadEntry(memory, toc, entry, out, error);
    Bytes stored(entry.storedSize);
    if (!ReadAt(toc.dataStart + entry.offset, stored.data(), stored.size())) {
      if (error) *error = source + ": read failed: " + std::strerror(errno);
      return false;
    }
    if (entry.deflated) return bundle_format::DecodeEntry(stored, entry, out, error);
    if (!bundle_format::CheckEntry(stored, entry, error)) return false;
    out = std::move(stored);  // stored as it is: no second copy
    return true;
  }

  // Reads exactly `size` bytes or fails with errno set, which callers put in their messages. pread
  // may return less than asked: if 60 of 100 bytes arrive, the next round asks for 40 at offset +
  // 60.
  bool ReadAt(uint64_t offset, uint8_t* out, size_t size) const {
    while (size > 0) {
      ssize_t n = pread(fd, out, size, static_cast<off_t>(offset));
      // A signal came before any byte was read, so the same read is tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;  // the file shrank since it was opened
        return false;
      }
      out += n;
      size -= static_cast<size_t>(n);
      offset += static_cast<uint64_t>(n);
    }
    return true;
  }
};

// Shared by the request and the worker. The inputs are filled in before the work is submitted; the
// results belong to the worker until `ready` is set, and to Poll afterwards.
struct AssetBundleCreateRequest::Job {
  std::vector<std::filesystem::path> files;  // tried in order; none: open `image`
  Bytes image;
  std::atomic<bool> ready{false};
  std::shared_ptr<const AssetBundle::Data> data;  // set before `ready`
  std::string error;
};

struct AssetBundleRequest::Job {
  std::string name;
  // Not owned: the class info must outlive the job.
  const ClassInfo* type = nullptr;
  std::atomic<bool> ready{false};
  std::shared_ptr<Object> asset;  // set before `ready`
  std::string error;
};

namespace {

// The asked-for asset is at depth 0, so depths 0 to 16 load and 17 is refused.
constexpr int kMaxReferenceDepth = 16;


// A null `error` means the caller doesn't want the text. The result is always false, so a failing
// function can return it directly.
bool SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Open bundles by name, with the order they were opened in. Guarded: workers resolve cross-bundle
// references through it.
struct NameHash {
  using is_transparent = void;
  // Hashes a string and a view of it alike, so lookups by string_view need not build a string.
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct BundleRegistry {
  struct Slot {
    // Position in opening order, used to sort the listing.
    uint64_t order = 0;
    // Weak, so being registered doesn't keep a bundle open.
    std::weak_ptr<AssetBundle> bundle;
  };
  std::mutex mutex;
  std::unordered_map<std::string, Slot, NameHash, std::equal_to<>> open;
  // Only grows, so a closed bundle's number isn't given out again.
  uint64_t opened = 0;
};
// Never destroyed: bundles held by other static objects still unregister at exit.
BundleRegistry& Bundles() {
  static BundleRegistry* registry = new BundleRegistry();
  return *registry;
}

// Gives null for a name that is unknown, whose bundle is gone, or whose bundle has been unloaded.
// The result keeps the bundle alive, so a worker must mind where it lets go of it, as Lookup does.
std::shared_ptr<AssetBundle> FindOpen(std::string_view name) {
  BundleRegistry& r = Bundles();
  std::lock_guard lock(r.mutex);
  auto it = r.open.find(name);
  if (it == r.open.end()) return nullptr;
  auto b = it->second.bundle.lock();
  return b && b->isLoaded() ? b : nullptr;
}

// Forgets `name` when its slot holds `bundle` or a bundle that is gone (null: only the latter).
void Unregister(std::string_view name, const AssetBundle* bundle) {
  BundleRegistry& r = Bundles();
  std::lock_guard lock(r.mutex);
  auto it = r.open.find(name);
  if (it == r.open.end()) return;
  auto held = it->second.bundle.lock();
  if (!held || held.get() == bundle) r.open.erase(it);
}

// Entries "Icon" at 0 and "icon" at 3 both land under "icon", as {0, 3}; FindEntry chooses between
// them.
void Index(AssetBundle::Data& data) {
  for (size_t i = 0; i < data.toc.entries.size(); ++i) data.byName[AsciiLower(data.toc.entries[i].name)].push_back(i);
}

std::shared_ptr<const AssetBundle::Data> ParseImage(Bytes image, std::string* error) {
  auto data = std::make_shared<AssetBundle::Data>();
  // The image has to stay with the data, because ReadEntry takes entry bytes from it later.
  data->memory = std::move(image);
  data->source = "memory";
  if (!bundle_format::Parse(data->memory, data->toc, error)) return nullptr;
  Index(*data);
  return data;
}

// Opens a bundle file and reads and checks its header and table; errors name the file.
std::shared_ptr<const AssetBundle::Data> OpenFile(const std::filesystem::path& file, std::string* error) {
  auto data = std::make_shared<AssetBundle::Data>();
  data->source = file.string();
  // Returning null also drops `data`, whose destructor closes the file if it was opened.
  auto fail = [&](const std::string& problem) -> std::shared_ptr<const AssetBundle::Data> {
    SetError(error, data->source + ": " + problem);
    return nullptr;
  };
  data->fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (data->fd < 0) return fail(std::strerror(errno));
  struct stat info;
  if (fstat(data->fd, &info) != 0) return fail(std::strerror(errno));
  // A folder can be opened read-only without an error, so it has to be turned away here.
  if (!S_ISREG(info.st_mode)) return fail("not a file");
  auto size = static_cast<uint64_t>(info.st_size);
  uint8_t head[bundle_format::kHeaderSize];
  // A file shorter than the header is read only up to its end, and ParseHeader gets that shorter
  // view together with the real size.
  size_t headSize = static_cast<size_t>(std::min<uint64_t>(size, sizeof head));
  if (!data->ReadAt(0, head, headSize)) return fail(std::string("read failed: ") + std::strerror(errno));
  BundleHeader header;
  std::string problem;
  if (!bundle_format::ParseHeader(ByteView(head, headSize), size, header, &problem)) return fail(problem);
  Bytes table(header.tocSize);
  // The table starts right behind the header.
  if (!data->ReadAt(bundle_format::kHeaderSize, table.data(), table.size()))
    return fail(std::string("read failed: ") + std::strerror(errno));
  if (!bundle_format::ParseTable(table, header, data->toc, &problem)) return fail(problem);
  Index(*data);
  return data;
}

void InstallScenes();

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening and closing

AssetBundle::AssetBundle(std::shared_ptr<const Data> data) : Object(data->toc.name), data_(std::move(data)) {}

AssetBundle::~AssetBundle() {
  // The last holder letting go closes the bundle; its assets stay with their holders.
  if (!unloaded_.exchange(true)) Unregister(bundleName(), nullptr);
}

// Registers parsed data as an open bundle. Checking the name and taking it happen under one lock,
// so two threads can't both open the same name.
std::shared_ptr<AssetBundle> AssetBundle::Open(std::shared_ptr<const Data> data, std::string* error) {
  // Comes before registration, so scene paths can be resolved as soon as the first bundle is
  // listed.
  InstallScenes();
  auto bundle = std::make_shared<AssetBundle>(std::move(data));
  BundleRegistry& r = Bundles();
  std::lock_guard lock(r.mutex);
  auto [it, added] = r.open.try_emplace(bundle->bundleName());
  if (!added)
    if (auto other = it->second.bundle.lock(); other && other->isLoaded()) {
      SetError(error, "another bundle named '" + bundle->bundleName() + "' is already loaded");
      // This bundle didn't get the slot, so its destructor must leave the registry alone.
      bundle->unloaded_ = true;
      return nullptr;
    }
  // Fills a new slot or takes over one whose bundle is gone or unloaded.
  it->second = {r.opened++, bundle};
  return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& file, std::string* error) {
  auto data = OpenFile(file, error);
  return data ? Open(std::move(data), error) : nullptr;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(Bytes image, std::string* error) {
  auto data = ParseImage(std::move(image), error);
  return data ? Open(std::move(data), error) : nullptr;
}

namespace {
// The worker only reads and parses. Registering the bundle, with its check for a taken name, waits
// for Poll.
std::shared_ptr<AssetBundleCreateRequest> StartCreate(std::shared_ptr<AssetBundleCreateRequest::Job> job) {
  auto request = std::make_shared<AssetBundleCreateRequest>(job);
  WorkerPool::Shared().Submit([job] {
    std::string problem;
    if (job->files.empty()) {
      job->data = ParseImage(std::move(job->image), &problem);
      // ParseImage doesn't name its source in errors, while OpenFile does.
      if (!job->data) problem = "memory: " + problem;
    }
    // The first file that opens wins. If none does, `problem` holds the error of the last one
    // tried; if a later one succeeds, an earlier error may remain, but Poll ignores it when there
    // is data.
    for (const auto& file : job->files)
      if ((job->data = OpenFile(file, &problem))) break;
    job->error = std::move(problem);
    // Must be the last write: the release store pairs with the acquire load in Poll and makes
    // `data` and `error` visible there.
    job->ready.store(true, std::memory_order_release);
  });
  AsyncOperation::Track(request);
  return request;
}
}  // namespace

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::filesystem::path& file) {
  return LoadFromFirstFileAsync({file});
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFirstFileAsync(std::vector<std::filesystem::path> files) {
  auto job = std::make_shared<AssetBundleCreateRequest::Job>();
  job->files = std::move(files);
  // An empty list becomes one empty path and then ".", which OpenFile refuses as "not a file".
  // Left empty, it would make the worker parse `image`.
  if (job->files.empty()) job->files.emplace_back();
  for (auto& file : job->files)
    if (file.empty()) file = ".";  // an empty path is a read error, not a memory load
  return StartCreate(std::move(job));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(Bytes image) {
  auto job = std::make_shared<AssetBundleCreateRequest::Job>();
  job->image = std::move(image);
  return StartCreate(std::move(job));
}

AssetBundleCreateRequest::AssetBundleCreateRequest(std::shared_ptr<Job> job) : job_(std::move(job)) {}

// Returns false until the worker is done. It must not be called again after returning true,
// because the job is released.
bool AssetBundleCreateRequest::Poll() {
  if (!job_->ready.load(std::memory_order_acquire)) return false;
  // A file that parsed well can still fail here, when its name is already taken by a loaded
  // bundle.
  if (job_->data) bundle_ = AssetBundle::Open(std::move(job_->data), &error_);
  else error_ = job_->error;
  job_.reset();
  return true;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<std::pair<uint64_t, std::shared_ptr<AssetBundle>>> open;
  {
    BundleRegistry& r = Bundles();
    std::lock_guard lock(r.mutex);
    for (auto& [name, slot] : r.open)
      if (auto b = slot.bundle.lock(); b && b->isLoaded()) open.emplace_back(slot.order, std::move(b));
  }
  // The registry is a hash map without a useful order, so the opening numbers restore it.
  std::sort(open.begin(), open.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::shared_ptr<AssetBundle>> out;
  for (auto& [order, b] : open) out.push_back(std::move(b));
  return out;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  // Walks a copied list: Unload erases from the registry and takes its mutex, so neither the map
  // nor the lock may be in use here.
  for (auto& b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
}

// Only the first call has an effect: Unload(true) after Unload(false) destroys nothing.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (unloaded_.exchange(true)) return;
  // Another thread may already have opened a bundle under this name, since the flag above frees
  // it. Passing `this` leaves that newer slot in place.
  Unregister(bundleName(), this);
  // Assets are gathered under the lock but destroyed after it is released, so destruction doesn't
  // run while the cache is locked.
  std::vector<std::shared_ptr<Object>> loaded;
  {
    std::lock_guard lock(mutex_);
    if (unloadAllLoadedObjects) {
      // Tells a load still decoding on another thread to drop its result; LoadEntry checks this
      // under the same mutex.
      unloadedAll_ = true;
      for (auto& [key, weak] : cache_)
        if (auto asset = weak.lock()) loaded.push_back(std::move(asset));
    }
    // Without unloadAllLoadedObjects the assets live on with their holders, and the bundle just
    // forgets them.
    cache_.clear();
  }
  for (auto& asset : loaded) Object::DestroyImmediate(asset.get());
}

// ---------------------------------------------------------------------------------------------
// Contents

const std::string& AssetBundle::bundleName() const { return data_->toc.name; }
const std::vector<std::string>& AssetBundle::dependencies() const { return data_->toc.dependencies; }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  for (auto& e : data_->toc.entries)
    if (e.kind != AssetKind::Scene) names.push_back(e.name);
  return names;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> paths;
  for (auto& e : data_->toc.entries)
    if (e.kind == AssetKind::Scene) paths.push_back(e.name);
  return paths;
}

bool AssetBundle::isStreamedSceneAssetBundle() const { return !GetAllScenePaths().empty(); }

bool AssetBundle::Contains(const std::string& name) const {
  auto it = data_->byName.find(AsciiLower(name));
  if (it == data_->byName.end()) return false;
  for (size_t i : it->second)
    if (data_->toc.entries[i].kind != AssetKind::Scene) return true;
  return false;
}

// Finds the entry that can serve `type`. With entries "Icon" and "icon", asking for "icon" gives
// the second and "ICON" the first. `index` is left untouched when the result is null.
const BundleEntry* AssetBundle::FindEntry(std::string_view name, const ClassInfo& type, size_t* index) const {
  auto it = data_->byName.find(AsciiLower(name));
  if (it == data_->byName.end()) return nullptr;
  const BundleEntry* best = nullptr;
  for (size_t i : it->second) {
    const BundleEntry& e = data_->toc.entries[i];
    if (!KindServes(e.kind, e.className, type)) continue;
    // An exact spelling wins over a match that only ignores case.
    if (!best || (e.name == name && best->name != name)) {
      best = &e;
      *index = i;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Loading

std::shared_ptr<Object> AssetBundle::LoadAsset(std::string_view name, const ClassInfo& type, std::string* error) {
  // On the frame loop, a cached asset that someone destroyed is decoded afresh.
  size_t index = 0;
  if (FindEntry(name, type, &index)) {
    std::lock_guard lock(mutex_);
    // Covers both keys an entry can have, the plain asset and the sprite made from it. LoadEntry
    // returns any cached asset still alive in memory, destroyed or not, so destroyed ones must
    // leave the cache first.
    for (auto it = cache_.lower_bound({index, nullptr}); it != cache_.end() && it->first.first == index;) {
      auto asset = it->second.lock();
      it = !asset || asset->IsDestroyed() ? cache_.erase(it) : std::next(it);
    }
  }
  return LoadAssetOnAnyThread(name, type, error);
}

// Doesn't check whether a cached asset was destroyed; LoadAsset and AssetBundleRequest::Poll deal
// with that.
std::shared_ptr<Object> AssetBundle::LoadAssetOnAnyThread(std::string_view name, const ClassInfo& type, std::string* error) {
  if (unloaded_) {
    SetError(error, "bundle '" + bundleName() + "' is unloaded");
    return nullptr;
  }
  size_t index = 0;
  if (!FindEntry(name, type, &index)) {
    SetError(error, "bundle '" + bundleName() + "' has no asset '" + std::string(name) + "' of type " + std::string(type.name));
    return nullptr;
  }
  return LoadEntry(index, type, 0, error);
}

// Resolves a reference met while decoding. A match in this bundle is final, even if it fails to
// load; otherwise the listed dependencies are tried in order, skipping those not open.
// Dependencies of dependencies aren't searched, and errors are dropped.
std::shared_ptr<Object> AssetBundle::Lookup(std::string_view name, const ClassInfo& type, int depth) {
  size_t index = 0;
  if (FindEntry(name, type, &index)) return LoadEntry(index, type, depth, nullptr);
  for (const std::string& dep : data_->toc.dependencies) {
    auto other = FindOpen(dep);
    if (!other) continue;
    size_t i = 0;
    std::shared_ptr<Object> asset;
    if (other->FindEntry(name, type, &i)) asset = other->LoadEntry(i, type, depth, nullptr);
    // The frame loop may have let go of that bundle meanwhile; it must not end here.
    if (WorkerPool::IsWorkerThread()) AsyncOperation::ReleaseOnFrameLoop(std::move(other));
    if (asset) return asset;
  }
  return nullptr;
}

// Decodes without holding the lock, so nested references can come back into this method. Two
// threads may therefore decode the same entry at once; the first to store its result wins and the
// other returns that one.
std::shared_ptr<Object> AssetBundle::LoadEntry(size_t index, const ClassInfo& type, int depth, std::string* error) {
  const BundleEntry& entry = data_->toc.entries[index];
  // What an entry gives depends only on whether a picture is asked for as a sprite.
  const ClassInfo* key = entry.kind == AssetKind::Texture && &type == &Sprite::StaticClass() ? &Sprite::StaticClass() : nullptr;
  {
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find({index, key}); it != cache_.end())
      if (auto asset = it->second.lock()) return asset;
  }
  // An asset enters the cache only once decoded, so a cycle can't find itself there. If A and B
  // refer to each other, the depth climbs 0, 1, 2 and so on until 17 stops it.
  if (depth > kMaxReferenceDepth) {
    SetError(error, "asset '" + entry.name + "': references nest too deep (a cycle?)");
    return nullptr;
  }
  std::shared_ptr<Object> asset;
  std::string problem;
  if (key) {
    // Asking for the same entry as a texture gives a null key, so this recurses only once, and the
    // texture is cached under its own key for plain requests.
    auto texture = std::dynamic_pointer_cast<Texture2D>(LoadEntry(index, Texture2D::StaticClass(), depth + 1, &problem));
    if (texture) asset = Sprite::WholePicture(texture);
  } else {
    Bytes bytes;
    if (data_->ReadEntry(entry, bytes, &problem)) {
      // Passing depth + 1 on makes references through other bundles count towards the same limit.
      AssetLookup lookup = [this, depth](std::string_view name, const ClassInfo& want) { return Lookup(name, want, depth + 1); };
      // Asks for Object rather than `type`, because the cache key leaves `type` out and the result
      // must suit later callers too.
      asset = DecodeAsset(entry.kind, std::move(bytes), entry.name, Object::StaticClass(), lookup, &problem);
    }
  }
  if (!asset) {
    SetError(error, "bundle '" + bundleName() + "': " + problem);
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  // Unload sets this under the same lock, so either it finds the asset in the cache and destroys
  // it, or this load sees the flag and gives up the asset.
  if (unloadedAll_) {
    SetError(error, "bundle '" + bundleName() + "' was unloaded while loading '" + entry.name + "'");
    return nullptr;
  }
  auto& slot = cache_[{index, key}];
  if (auto existing = slot.lock()) return existing;  // another thread finished first
  slot = asset;
  return asset;
}

// Returns assets in name order. Names with nothing of this type, or whose asset fails to load, are
// left out without an error.
std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets(const ClassInfo& type) {
  std::vector<std::shared_ptr<Object>> out;
  std::vector<std::string> names = GetAllAssetNames();
  std::sort(names.begin(), names.end());
  // Entries of different kinds may share a name, and LoadAsset already picks the one that fits.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (auto& name : names)
    if (auto asset = LoadAsset(name, type)) out.push_back(std::move(asset));
  return out;
}

std::shared_ptr<ObjectTemplate> AssetBundle::LoadScene(std::string_view path, std::string* error) {
  if (unloaded_) {
    SetError(error, "bundle '" + bundleName() + "' is unloaded");
    return nullptr;
  }
  for (size_t i = 0; i < data_->toc.entries.size(); ++i) {
    const BundleEntry& e = data_->toc.entries[i];
    // Scene paths must match exactly, case included, unlike asset names.
    if (e.kind != AssetKind::Scene || e.name != path) continue;
    return std::dynamic_pointer_cast<ObjectTemplate>(LoadEntry(i, ObjectTemplate::StaticClass(), 0, error));
  }
  SetError(error, "bundle '" + bundleName() + "' has no scene '" + std::string(path) + "'");
  return nullptr;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string name, const ClassInfo& type) {
  auto job = std::make_shared<AssetBundleRequest::Job>();
  job->name = std::move(name);
  job->type = &type;
  // Requires that a shared_ptr already owns the bundle; the request and the worker each keep it
  // alive.
  auto self = shared_from_this();
  auto request = std::make_shared<AssetBundleRequest>(self, job);
  WorkerPool::Shared().Submit([self, job]() mutable {
    job->asset = self->LoadAssetOnAnyThread(job->name, *job->type, &job->error);
    AsyncOperation::ReleaseOnFrameLoop(std::move(self));  // the bundle ends on the frame loop
    // Publishes `asset` and `error` to Poll, so nothing may be written to the job after it.
    job->ready.store(true, std::memory_order_release);
  });
  AsyncOperation::Track(request);
  return request;
}

AssetBundleRequest::AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::shared_ptr<Job> job)
    : bundle_(std::move(bundle)), job_(std::move(job)) {}

// Like the other Poll, it must not be called again after returning true.
bool AssetBundleRequest::Poll() {
  if (!job_->ready.load(std::memory_order_acquire)) return false;
  auto asset = std::move(job_->asset);  // the worker may still hold the job; the asset stays here
  // Checked first, since the worker may have finished before the unload, which leaves a destroyed
  // asset, or after it, which leaves an error. Both end with the same message.
  if (bundle_->unloadedWithObjects()) {
    error_ = "bundle '" + bundle_->bundleName() + "' was unloaded with its assets";
  } else if (asset && asset->IsDestroyed()) {
    asset_ = bundle_->LoadAsset(job_->name, *job_->type, &error_);  // destroyed meanwhile: read again
  } else {
    asset_ = std::move(asset);
    error_ = std::move(job_->error);
  }
  job_.reset();
  // A finished request must not keep the bundle open.
  bundle_.reset();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Scenes of open bundles, for SceneManager::LoadSceneAdditive

namespace {
void InstallScenes() {
  static std::once_flag once;
  std::call_once(once, [] {
    SceneManager::SetPathSource([](const std::string& path) -> std::function<void()> {
      // The list is in opening order, so when several bundles have the scene, the one opened first
      // provides it.
      for (auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) {
        auto paths = bundle->GetAllScenePaths();
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) continue;
        // The returned action holds the bundle weakly, so a scene waiting to load doesn't keep it
        // open.
        return [weak = std::weak_ptr<AssetBundle>(bundle), path] {
          // Logged as it stands when the bundle is gone, because LoadScene isn't called then.
          std::string error = "its bundle was unloaded";
          auto b = weak.lock();
          auto scene = b ? b->LoadScene(path, &error) : nullptr;
          if (!scene) {
            Log::Error("Scene '" + path + "' cannot be loaded: " + error);
            return;
          }
          scene->InstantiateAll();
        };
      }
      // An empty function tells the caller that no open bundle has this path.
      return {};
    });
  });
}
}  // namespace

}  // namespace engine
