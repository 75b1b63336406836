#include "resources/AssetBundleManager.h"

#include <filesystem>

#include "engine/AsyncOperation.h"
#include "engine/Log.h"
#include "resources/AppConfig.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/FormatError.h"
#include "resources/QuobeALG.h"
#include "startup/ExceptionHandler.h"
#include "startup/SuperObjectPool.h"

namespace redoubt {
namespace {
namespace fs = std::filesystem;

std::string LogicalName(const std::string& fileName) {
  try {
    return QuobeALG::DecodeHexString(fs::path(fileName).stem().string());
  } catch (const FormatError&) {
    return fileName;
  }
}

}  // namespace

// One LoadAB call: its callbacks and how many of its bundles have reported.
struct ABLoadRequest {
  std::string abName;
  size_t expected = 0;
  size_t loadedCount = 0;
  bool isError = false;
  AssetBundleManager::Complete complete;
  AssetBundleManager::Error error;
};

AssetBundleManager* AssetBundleManager::Existing() {
  return SingtonMng::Contains<AssetBundleManager>() ? instance() : nullptr;
}

void AssetBundleManager::SingtonInit() {
  SuperObjectPool::Create<ABCache>([] { return std::make_shared<ABCache>(); },
                                   [](std::shared_ptr<ABCache> r) { r->Clear(); });
}

std::shared_ptr<ABCache> AssetBundleManager::NewRecord() { return SuperObjectPool::Get<ABCache>(); }

// The pool itself clears nothing on return: a reused record must not keep the old bundle or look
// finished. A record that a waiting request still points at stays out of the pool (that request finds
// it released and starts over); it lets go of its bundle all the same, so that the file closes.
void AssetBundleManager::Recycle(std::shared_ptr<ABCache> record) {
  if (record->queued > 0) {
    record->ab.reset();
    return;
  }
  record->Clear();
  SuperObjectPool::Push(std::move(record));
}

// The stem and extension as std::filesystem splits them, without building a path per call.
std::string AssetBundleManager::GetHexABName(const std::string& n) {
  const std::string_view name = std::string_view(n).substr(n.rfind('/') + 1);
  size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos || name == "..") dot = name.size();
  std::string hex = QuobeALG::EncodeHexString(name.substr(0, dot));
  hex.append(name.substr(dot));
  return hex;
}

const ABDependManager& AssetBundleManager::Depends() {
  if (!abdm_)
    abdm_ = AppConfig::instance() ? std::make_unique<ABDependManager>(AppConfig::instance()->depends)
                                : std::make_unique<ABDependManager>();
  return *abdm_;
}

std::shared_ptr<ABCache> AssetBundleManager::Entry(const std::string& abName) const {
  auto it = abMap.find(abName);
  return it == abMap.end() ? nullptr : it->second;
}

void AssetBundleManager::LoadAB(const std::string& abFileName, Complete complete, Error error) {
  const ABDependManager& table = Depends();
  const std::string abName = GetHexABName(abFileName);
  if (!table.Contains(abName)) {
    engine::Log::Error(abName + ":" + LogicalName(abName) + " does not exists in the filelist,please check!");
    if (error) error();
    return;
  }
  const std::vector<std::string>& depends = *table.GetDepends(abName);
  auto request = std::make_shared<ABLoadRequest>();
  request->abName = abName;
  request->expected = depends.size();
  request->complete = std::move(complete);
  request->error = std::move(error);
  for (const auto& name : depends) {
    const auto& entry = Hold(name);
    ++entry->queued;
    loadingQueue_.push_back({entry, request});
  }
  if (auto entry = Entry(abName)) entry->depends = depends;
  Refill();
}

const std::shared_ptr<ABCache>& AssetBundleManager::Hold(const std::string& abName) {
  auto it = abMap.find(abName);
  if (it == abMap.end()) {
    auto record = NewRecord();
    record->abName = abName;
    it = abMap.emplace(abName, std::move(record)).first;
  }
  ++it->second->refCount;
  return it->second;
}

void AssetBundleManager::Report(const std::shared_ptr<ABLoadRequest>& request, bool loaded) {
  if (!loaded) request->isError = true;
  if (++request->loadedCount < request->expected) return;
  auto entry = Entry(request->abName);
  if (!entry) return;  // released and unloaded while its dependencies were still loading
  if (entry->markDispose > 0) {  // released while loading: apply one release, tell nobody
    --entry->markDispose;
    UnLoadAB(request->abName);
    return;
  }
  if (request->isError) {
    if (request->error) request->error();
    UnLoadAB(request->abName);
  } else if (request->complete) {
    request->complete(entry);
  }
}

void AssetBundleManager::Refill() {
  if (refilling_) return;  // a callback of the running refill asked again: that loop goes on
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{refilling_ = true};
  isLoadingThreadWorking_ = true;
  while (currentLoaderNum_ < maxLoaderNum && !loadingQueue_.empty()) {
    Queued next = std::move(loadingQueue_.front());
    loadingQueue_.pop_front();
    --next.entry->queued;
    // Unloaded meanwhile (released more often than held): this request loads it again.
    if (next.entry->released) next.entry = Hold(next.entry->abName);
    ABCache& entry = *next.entry;
    if (entry.finish) {
      Report(next.request, entry.ab != nullptr);  // a bundle already in use costs no file load
    } else {
      entry.waiters.push_back(std::move(next.request));
      if (!entry.loadStarted) StartFileLoad(next.entry);
    }
  }
  isLoadingThreadWorking_ = !loadingQueue_.empty();
  if (isLoadingThreadWorking_ && pump_.done()) pump_ = StartTask(Pump());
}

// At the cap every waiting request starts from a load's end; this only catches a cap raised (or
// loads ended some other way) while requests wait.
engine::FrameTask AssetBundleManager::Pump() {
  while (!loadingQueue_.empty()) {
    co_await engine::EndOfFrame{};
    Refill();
  }
}

// The load folders are tried in order on the worker: a folder whose file is missing or refused passes
// to the next. The open's completion callback runs in the engine's poll, so the next queued request
// starts there.
void AssetBundleManager::StartFileLoad(const std::shared_ptr<ABCache>& entry) {
  entry->loadStarted = true;
  ++currentLoaderNum_;
  ++fileLoads_;
  std::vector<fs::path> candidates;
  for (const auto& folder : AssetBundlePathDefine::loadedPath()) candidates.push_back(fs::path(folder) / entry->abName);
  auto open = engine::AssetBundle::LoadFromFirstFileAsync(std::move(candidates));
  open->OnCompleted([this, alive = std::weak_ptr<int>(alive_), entry](engine::AsyncOperation& op) {
    if (alive.expired()) return;
    auto bundle = static_cast<engine::AssetBundleCreateRequest&>(op).assetBundle();
    if (bundle || !abLocalLoadFailedCallBack) FileLoaded(entry, std::move(bundle));
    else StartTask(LoadRemote(entry));
  });
}

engine::FrameTask AssetBundleManager::LoadRemote(std::shared_ptr<ABCache> entry) {
  auto wait = std::make_shared<WaitForEvent>(entry->abName);
  abLocalLoadFailedCallBack(wait);
  co_await wait->Wait();
  std::shared_ptr<engine::AssetBundle> bundle;
  if (wait->arg && !wait->arg->empty()) {
    ++fileLoads_;
    auto load = engine::AssetBundle::LoadFromFileAsync(*wait->arg);
    co_await load->Wait();
    bundle = load->assetBundle();
  }
  FileLoaded(entry, std::move(bundle));
}

void AssetBundleManager::FileLoaded(const std::shared_ptr<ABCache>& entry, std::shared_ptr<engine::AssetBundle> bundle) {
  --currentLoaderNum_;
  if (entry->released) {  // everything was unloaded while it loaded
    if (bundle) bundle->Unload(true);
    Recycle(entry);
    Refill();
    return;
  }
  if (!bundle)
    ExceptionHandler::HandleNormalException(entry->abName +
                                            " can't be loaded and the complete event will not be dispatched!");
  entry->ab = bundle;
  entry->finish = true;
  std::vector<std::shared_ptr<ABLoadRequest>> waiters;
  waiters.swap(entry->waiters);
  for (const auto& request : waiters) Report(request, bundle != nullptr);
  // A dependency released while it loaded has no request of its own to apply the release.
  if (!entry->depends && entry->markDispose > 0 && !entry->released) {
    entry->refCount -= entry->markDispose;
    entry->markDispose = 0;
    unloadQueue_.push_back(entry->abName);
  }
  Refill();
}

void AssetBundleManager::UnLoadAB(const std::string& abName) {
  auto entry = Entry(abName);
  if (!entry) return;
  if (entry->finish) {
    --entry->refCount;
    unloadQueue_.push_back(abName);
  } else {
    ++entry->markDispose;
  }
}

void AssetBundleManager::LockAB(const std::string& fn) {
  if (auto entry = Entry(GetHexABName(fn))) ++entry->refCount;
}

bool AssetBundleManager::UnLockAB(const std::string& fn) {
  const std::string abName = GetHexABName(fn);
  auto entry = Entry(abName);
  if (!entry) return false;
  --entry->refCount;
  LateCheckUnLoadAB(abName, true);
  return Entry(abName) != nullptr;
}

void AssetBundleManager::LateUpdate() {
  // Names queued while the pass runs are handled in the same pass.
  for (size_t i = 0; i < unloadQueue_.size(); ++i) {
    const std::string name = std::move(unloadQueue_[i]);  // the queue may grow while it is checked
    LateCheckUnLoadAB(name, true);
  }
  unloadQueue_.clear();
}

void AssetBundleManager::LateCheckUnLoadAB(const std::string& abName, bool main) {
  auto entry = Entry(abName);
  if (!entry) return;
  if (entry->refCount < 0) {
    ExceptionHandler::HandleImpossible("AssetBundle UnLoad AB refcout " + abName + " " +
                                       std::to_string(entry->refCount));
    return;
  }
  if (entry->refCount > 0 || !entry->finish) return;
  if (entry->ab) entry->ab->Unload(true);  // may run scripts' OnDestroy: look the name up again after
  if (auto it = abMap.find(abName); it != abMap.end() && it->second == entry) abMap.erase(it);
  entry->released = true;
  std::optional<std::vector<std::string>> depends = std::move(entry->depends);
  Recycle(std::move(entry));
  if (!main || !depends) return;
  for (const auto& d : *depends)
    if (d != abName) UnLoadAB(d);
}

void AssetBundleManager::UnloadAll() {
  auto entries = std::move(abMap);
  abMap.clear();
  for (auto& q : loadingQueue_) --q.entry->queued;
  loadingQueue_.clear();
  unloadQueue_.clear();
  for (auto& [name, entry] : entries) {
    entry->released = true;
    if (entry->ab) entry->ab->Unload(true);
    if (entry->finish) Recycle(std::move(entry));  // one still loading is recycled when its load ends
  }
}

void AssetBundleManager::OnDestroy() {
  alive_.reset();  // opens still running deliver to nobody
  UnloadAll();
}

}  // namespace redoubt
