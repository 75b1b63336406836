// Loads asset bundles with their dependencies, shares them by reference count, and unloads a bundle
// (and, through it, its dependencies) at the end of the frame in which its last holder let go.
//
// Reference counts: every request counts one reference on each bundle it lists (the bundle itself
// and every dependency) when it is made; UnLoadAB of the requested bundle gives back its reference,
// and its unload gives back the dependencies'. A release while a bundle is still loading is
// remembered in `markDispose` and applied when the load ends (no completion callback then).
// LockAB / UnLockAB take and give back one extra reference around an asset read.
//
// One record (ABCache) stands for each bundle in use or loading; a request queues one light item per
// bundle it lists, pointing at that record, and the records keep the requests waiting for their load.
// At most `maxLoaderNum` bundle files load at once; further requests wait in order, and the next one
// starts as soon as a load ends (in the engine's completion poll, not a frame later). A bundle in no
// local folder goes to the scripts' hook `abLocalLoadFailedCallBack`, which may download it.
//
// A scene-registry service; frame loop only (file reading and decoding run on the engine's workers).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/FrameTask.h"
#include "resources/ABCache.h"
#include "resources/ABDependManager.h"
#include "resources/WaitForEvent.h"
#include "startup/SingtonMng.h"

namespace redoubt {

class AssetBundleManager : public engine::Component, public ISington {
  REDOUBT_CLASS(AssetBundleManager, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::maxLoaderNum>("maxLoaderNum");
    d.template field<&Self::abMap>("abMap");
    d.template field<&Self::abLocalLoadFailedCallBack>("abLocalLoadFailedCallBack");
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template method<&Self::LoadAB>("LoadAB");
    d.template method<&Self::UnLoadAB>("UnLoadAB");
    d.template method<&Self::LockAB>("LockAB");
    d.template method<&Self::UnLockAB>("UnLockAB");
    d.template function<&Self::GetHexABName>("GetHexABName");
    d.template method<&Self::UnloadAll>("UnloadAll");
  }

  using Complete = std::function<void(std::shared_ptr<ABCache>)>;
  using Error = std::function<void()>;
  using RemoteHook = std::function<void(std::shared_ptr<WaitForEvent>)>;

  static AssetBundleManager* instance() { return SingtonMng::GetMono<AssetBundleManager>(); }
  // The service if it exists, without creating it.
  static AssetBundleManager* Existing();

  // Loads the bundle (a logical file name such as "ui/login.ab") and its dependencies; exactly one
  // callback runs later, or `error` at once for a name the manifest does not list.
  void LoadAB(const std::string& abFileName, Complete complete, Error error);
  // Releases one reference; `abName` is already a hex file name.
  void UnLoadAB(const std::string& abName);
  void LockAB(const std::string& fn);
  // Gives back the reference of LockAB, checks for unloading at once, and tells whether the bundle
  // is still loaded.
  bool UnLockAB(const std::string& fn);
  // Unloads every bundle with its assets and forgets them (also run when the service is destroyed).
  void UnloadAll();

  // "ui/login.ab" → hex("login") + ".ab".
  static std::string GetHexABName(const std::string& n);

  int32_t maxLoaderNum = 15;
  std::unordered_map<std::string, std::shared_ptr<ABCache>> abMap;
  RemoteHook abLocalLoadFailedCallBack;

  // Read-only state, for tests and diagnostics.
  int32_t currentLoaderNum() const { return currentLoaderNum_; }
  bool isLoadingThreadWorking() const { return isLoadingThreadWorking_; }
  size_t queuedCount() const { return loadingQueue_.size(); }
  // Bundle file loads started so far: one per bundle looked for in the folders, one per file the
  // remote hook supplies.
  uint64_t fileLoadCount() const { return fileLoads_; }

  void SingtonInit() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // One bundle of one LoadAB call, in the order asked for. Its entry was counted when it was queued.
  struct Queued {
    std::shared_ptr<ABCache> entry;
    std::shared_ptr<ABLoadRequest> request;
  };
  const ABDependManager& Depends();
  // The entry for `abName` with one more reference, made when there is none.
  const std::shared_ptr<ABCache>& Hold(const std::string& abName);
  // Starts queued requests while under the cap; what is left waits for a load to end (or, should the
  // cap be raised meanwhile, for the end of the frame through Pump).
  void Refill();
  engine::FrameTask Pump();
  void StartFileLoad(const std::shared_ptr<ABCache>& entry);
  engine::FrameTask LoadRemote(std::shared_ptr<ABCache> entry);
  void FileLoaded(const std::shared_ptr<ABCache>& entry, std::shared_ptr<engine::AssetBundle> bundle);
  // One of the request's bundles has finished loading (or failed).
  void Report(const std::shared_ptr<ABLoadRequest>& request, bool loaded);
  void LateCheckUnLoadAB(const std::string& abName, bool main);
  std::shared_ptr<ABCache> Entry(const std::string& abName) const;
  std::shared_ptr<ABCache> NewRecord();
  void Recycle(std::shared_ptr<ABCache> record);

  std::unique_ptr<ABDependManager> abdm_;
  std::deque<Queued> loadingQueue_;
  std::vector<std::string> unloadQueue_;
  int32_t currentLoaderNum_ = 0;
  bool isLoadingThreadWorking_ = false;
  bool refilling_ = false;
  engine::TaskHandle pump_;
  uint64_t fileLoads_ = 0;
  // Completions of file opens check this: they arrive after the service is gone (or torn down).
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace redoubt
