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

void CallAll(std::vector<std::function<void()>> events) {
  for (auto& e : events)
    if (e) e();
}

}  // namespace

// One LoadAB call: its callbacks and how many of its bundles have reported.
struct AssetBundleManager::Tally {
  std::string abName;
  size_t expected = 0;
  size_t loadedCount = 0;
  bool isError = false;
  Complete complete;
  Error error;
};

AssetBundleManager* AssetBundleManager::Existing() {
  return SingtonMng::Contains<AssetBundleManager>() ? instance() : nullptr;
}

void AssetBundleManager::SingtonInit() {
  SuperObjectPool::Create<ABCache>([] { return std::make_shared<ABCache>(); },
                                   [](std::shared_ptr<ABCache> r) { r->Clear(); });
}

std::shared_ptr<ABCache> AssetBundleManager::NewRecord() { return SuperObjectPool::Get<ABCache>(); }

// The pool itself clears nothing on return: a reused record must not keep the old bundle or look finished.
void AssetBundleManager::Recycle(std::shared_ptr<ABCache> record) {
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
    abdm_ = AppConfig::instance ? std::make_unique<ABDependManager>(AppConfig::instance->depends)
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
  auto tally = std::make_shared<Tally>();
  tally->abName = abName;
  tally->expected = depends.size();
  tally->complete = std::move(complete);
  tally->error = std::move(error);
  for (const auto& name : depends) {
    auto req = NewRecord();
    req->abName = name;
    req->refCount = 1;
    req->completeEvent.push_back([this, tally] { RequestDone(tally); });
    req->errorEvent.push_back([this, tally] { RequestFailed(tally); });
    if (auto [it, added] = abMap.try_emplace(name, req); !added) ++it->second->refCount;
    loadingQueue_.push_back(std::move(req));
  }
  if (auto entry = Entry(abName)) entry->depends = depends;
  Refill();
}

void AssetBundleManager::RequestDone(const std::shared_ptr<Tally>& tally) {
  if (++tally->loadedCount < tally->expected) return;
  auto entry = Entry(tally->abName);
  if (!entry) return;  // released and unloaded while its dependencies were still loading
  if (entry->markDispose > 0) {  // released while loading: apply one release, tell nobody
    --entry->markDispose;
    UnLoadAB(tally->abName);
    return;
  }
  if (tally->isError) {
    if (tally->error) tally->error();
    UnLoadAB(tally->abName);
  } else if (tally->complete) {
    tally->complete(entry);
  }
}

// A released request is told nothing, whether its bundles loaded or not.
void AssetBundleManager::RequestFailed(const std::shared_ptr<Tally>& tally) {
  tally->isError = true;
  RequestDone(tally);
}

void AssetBundleManager::Refill() {
  if (refilling_) return;  // a callback of the running refill asked again: that loop goes on
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{refilling_ = true};
  isLoadingThreadWorking_ = true;
  while (currentLoaderNum_ < maxLoaderNum && !loadingQueue_.empty()) {
    auto req = std::move(loadingQueue_.front());
    loadingQueue_.pop_front();
    // A bundle already in use costs no file load: its record goes straight back to the pool.
    if (!JoinLoaded(req)) StartFileLoad(std::move(req));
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

bool AssetBundleManager::JoinLoaded(std::shared_ptr<ABCache>& req) {
  // Unloaded meanwhile: this request loads it again.
  const std::shared_ptr<ABCache> entry = abMap.try_emplace(req->abName, req).first->second;
  if (entry == req) return false;
  if (entry->finish) {
    CallAll(entry->ab ? std::move(req->completeEvent) : std::move(req->errorEvent));
  } else {
    for (auto& e : req->completeEvent) entry->completeEvent.push_back(std::move(e));
    for (auto& e : req->errorEvent) entry->errorEvent.push_back(std::move(e));
    if (!entry->depends && req->depends) entry->depends = req->depends;
  }
  Recycle(std::move(req));
  return true;
}

// One bundle file looked for in the load folders, in order.
struct AssetBundleManager::FileSearch {
  std::shared_ptr<ABCache> req;
  std::vector<std::string> folders;
  size_t next = 0;
};

void AssetBundleManager::StartFileLoad(std::shared_ptr<ABCache> req) {
  ++currentLoaderNum_;
  auto search = std::make_shared<FileSearch>();
  search->req = std::move(req);
  search->folders = AssetBundlePathDefine::loadedPath();
  TryNextFolder(std::move(search));
}

// A folder whose file exists is tried, the last one always; a failed open goes on with the next.
// The open's completion callback runs in the engine's poll, so the next queued request starts there.
void AssetBundleManager::TryNextFolder(std::shared_ptr<FileSearch> search) {
  while (search->next < search->folders.size()) {
    const size_t i = search->next++;
    fs::path candidate = fs::path(search->folders[i]) / search->req->abName;
    std::error_code ec;
    if (search->next < search->folders.size() && !fs::exists(candidate, ec)) continue;
    ++fileLoads_;
    auto open = engine::AssetBundle::LoadFromFileAsync(candidate);
    open->OnCompleted([this, alive = std::weak_ptr<int>(alive_), search](engine::AsyncOperation& op) {
      if (alive.expired()) return;
      const auto& bundle = static_cast<engine::AssetBundleCreateRequest&>(op).assetBundle();
      if (bundle) FileLoaded(std::move(search->req), bundle);
      else TryNextFolder(search);
    });
    return;
  }
  if (abLocalLoadFailedCallBack) StartTask(LoadRemote(std::move(search->req)));
  else FileLoaded(std::move(search->req), nullptr);
}

engine::FrameTask AssetBundleManager::LoadRemote(std::shared_ptr<ABCache> req) {
  auto wait = std::make_shared<WaitForEvent>(req->abName);
  abLocalLoadFailedCallBack(wait);
  co_await wait->Wait();
  std::shared_ptr<engine::AssetBundle> bundle;
  if (wait->arg && !wait->arg->empty()) {
    ++fileLoads_;
    auto load = engine::AssetBundle::LoadFromFileAsync(*wait->arg);
    co_await load->Wait();
    bundle = load->assetBundle();
  }
  FileLoaded(std::move(req), std::move(bundle));
}

void AssetBundleManager::FileLoaded(std::shared_ptr<ABCache> req, std::shared_ptr<engine::AssetBundle> bundle) {
  if (!bundle)
    ExceptionHandler::HandleNormalException(req->abName +
                                            " can't be loaded and the complete event will not be dispatched!");
  req->ab = bundle;
  req->finish = true;
  auto complete = std::move(req->completeEvent);
  auto failed = std::move(req->errorEvent);
  req->completeEvent.clear();
  req->errorEvent.clear();
  --currentLoaderNum_;
  CallAll(bundle ? std::move(complete) : std::move(failed));
  // A dependency released while it loaded has no request of its own to apply the release.
  if (!req->depends && req->markDispose > 0 && Entry(req->abName) == req) {
    req->refCount -= req->markDispose;
    req->markDispose = 0;
    unloadQueue_.push_back(req->abName);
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
  if (entry->ab) entry->ab->Unload(true);
  abMap.erase(abName);
  std::optional<std::vector<std::string>> depends = std::move(entry->depends);
  Recycle(std::move(entry));
  if (!main || !depends) return;
  for (const auto& d : *depends)
    if (d != abName) UnLoadAB(d);
}

void AssetBundleManager::UnloadAll() {
  for (auto& [name, entry] : abMap)
    if (entry->ab) entry->ab->Unload(true);
  abMap.clear();
  loadingQueue_.clear();
  unloadQueue_.clear();
}

void AssetBundleManager::OnDestroy() {
  alive_.reset();  // opens still running deliver to nobody
  UnloadAll();
}

}  // namespace redoubt
