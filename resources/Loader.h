// The one place where the host and the scripts ask for content by name.
//
// Shared loads: one AssetCache record per asset name in use. The first LoadAsset of a name maps it to
// its bundle (a sprite packed in an atlas maps to the atlas's bundle, through AtlasRelative), loads
// the bundle through AssetBundleManager and reads the asset; every request of the same name adds one
// user and gets the same object. UnLoadAssetWithName drops a user; the last one releases the bundle.
// A failed load calls every waiting failure callback once and drops the record, so the next request
// tries again. Sprites and textures named by an http(s) address come from the web instead.
//
// Blocking reads (BlockLoad*) serve the boot, before any frame task runs: they return only when the
// result is there, and the two bundle reads open and close their bundle within the call.
//
// A scene-registry service with static operations; frame loop only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Bytes.h"
#include "engine/FrameTask.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"
#include "resources/ABCache.h"
#include "startup/SingtonMng.h"

namespace redoubt {

class AppConfig;

// One asset name in use.
class AssetCache {
  REDOUBT_HOST_PLAIN_CLASS(AssetCache)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::name>("name");
    d.template field<&Self::asset>("asset");
    d.template field<&Self::refCount>("refCount");
    d.template field<&Self::isFinish>("isFinish");
  }

  std::string name;
  std::shared_ptr<engine::Object> asset;
  int32_t refCount = 0;
  bool isFinish = false;  // delivered
  std::vector<std::function<void(std::shared_ptr<engine::Object>)>> comp;  // waiting users
  std::vector<std::function<void()>> error;
};

class Loader : public engine::Component, public ISington {
  REDOUBT_CLASS(Loader, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template overloads<&Self::LoadAny, &Self::LoadAsset>("LoadAsset");
    d.template function<&Self::UnLoadAsset>("UnLoadAsset");
    d.template function<&Self::UnLoadAssetWithName>("UnLoadAssetWithName");
    d.template function<&Self::LoadAssetBundle>("LoadAssetBundle");
    d.template function<&Self::UnLoadAssetBundle>("UnLoadAssetBundle");
    d.template function<&Self::LoadAssetGroup>("LoadAssetGroup");
    d.template function<&Self::LoadAssetBundleGroup>("LoadAssetBundleGroup");
    d.template function<&Self::LoadScene>("LoadScene");
    d.template function<&Self::CacheScene>("CacheScene");
    d.template function<&Self::UnLoadScene>("UnLoadScene");
    d.template function<&Self::LoadLocalTexture>("LoadLocalTexture");
    d.template function<&Self::BlockLoadText>("BlockLoadText");
    d.template function<&Self::BlockLoadBytes>("BlockLoadBytes");
    d.template function<&Self::BlockLoadTexture>("BlockLoadTexture");
  }

  using AssetCallback = std::function<void(std::shared_ptr<engine::Object>)>;
  using Failure = std::function<void()>;
  using BundleCallback = std::function<void(std::shared_ptr<ABCache>)>;

  static Loader* instance() { return SingtonMng::GetMono<Loader>(); }
  static Loader* Existing();

  // ---- shared asynchronous loads ---------------------------------------------------------------

  // Any type (LoadAsset(name, comp, error) for scripts).
  static void LoadAny(const std::string& name, AssetCallback comp, Failure error) {
    LoadAsset(name, std::move(comp), std::move(error), nullptr);
  }
  // An asset of `type` (any object when null); web sprites and textures for http(s) names.
  static void LoadAsset(const std::string& name, AssetCallback comp, Failure error, const engine::ClassInfo* type);
  static void UnLoadAsset(const std::shared_ptr<engine::Object>& asset);
  static void UnLoadAssetWithName(const std::string& name);

  static void LoadAssetBundle(const std::string& abFileName, BundleCallback comp, Failure error);
  // Releases one reference of a bundle given by its logical file name ("login.ab").
  static void UnLoadAssetBundle(const std::string& abFileName);
  // Several assets, one bundle each (name[i] + ".ab"); not entered in the shared records: the caller
  // releases the bundles with UnLoadAssetBundle.
  static void LoadAssetGroup(std::vector<std::string> name,
                             std::function<void(std::vector<std::shared_ptr<engine::Object>>)> comp, Failure error);
  // Several bundles; `comp` once with the records in the order asked, or `error` once.
  static void LoadAssetBundleGroup(std::vector<std::string> abFileName,
                                   std::function<void(std::vector<std::shared_ptr<ABCache>>)> comp, Failure error);

  // Loads the scene bundle name + ".ab" and opens its first scene beside the current ones.
  static void LoadScene(const std::string& name, std::function<void()> comp);
  // Loads the scene bundle and remembers its scene without opening it.
  static void CacheScene(const std::string& name, std::function<void()> comp);
  static void UnLoadScene(const std::string& name);

  // A picture from a local file; `finish` gets null on failure (the error is logged after it).
  static void LoadLocalTexture(const std::string& path, std::function<void(std::shared_ptr<engine::Texture2D>)> finish);

  // ---- blocking reads ----------------------------------------------------------------------------

  // Paths with "://" go through the engine's web requests (errors logged, none); others are files
  // (none when missing).
  static std::optional<std::string> BlockLoadText(const std::string& path);
  // As above; a missing local file throws std::runtime_error.
  static std::optional<engine::Bytes> BlockLoadBytes(const std::string& path);
  // None when missing or not a picture (web errors are not logged).
  static std::shared_ptr<engine::Texture2D> BlockLoadTexture(const std::string& path);

  // Host only: asset `assetName` of single-asset bundle hex(assetName) + ".ab", found through the
  // bundle search order; the bundle is closed again, the asset kept.
  template <class T>
  static std::shared_ptr<T> BlockLoadAsset(const std::string& assetName) {
    return std::dynamic_pointer_cast<T>(BlockLoadObject(assetName, T::StaticClass()));
  }
  // The same from a given bundle file; none without trying when no file is there.
  template <class T>
  static std::shared_ptr<T> BlockLoadAssetWithPath(const std::string& path, const std::string& assetName) {
    return std::dynamic_pointer_cast<T>(BlockLoadObjectWithPath(path, assetName, T::StaticClass()));
  }
  static std::shared_ptr<engine::Object> BlockLoadObject(const std::string& assetName, const engine::ClassInfo& type);
  static std::shared_ptr<engine::Object> BlockLoadObjectWithPath(const std::string& path, const std::string& assetName,
                                                                 const engine::ClassInfo& type);
  // Host only: the manifest of a manifest bundle file, if its signature verifies against the
  // setting "manifest_public_key"; none with `error` set otherwise (missing, damaged, unsigned,
  // signed by another key).
  static std::shared_ptr<AppConfig> BlockLoadSignedManifest(const std::string& path, std::string* error);

  // ---- state -------------------------------------------------------------------------------------

  std::unordered_map<std::string, std::shared_ptr<AssetCache>> assetMap;
  static std::map<std::string, std::string> sceneKeyMap;  // scene name → its path in its bundle

  void SingtonInit() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static std::string BundleOf(const std::string& name);
  void StartLoad(std::shared_ptr<AssetCache> record, const engine::ClassInfo* type);
  bool Holds(const std::string& name, const std::shared_ptr<AssetCache>& record) const;
  // Both act only if `record` is still the name's record.
  void Deliver(const std::string& name, const std::shared_ptr<AssetCache>& record, std::shared_ptr<engine::Object> asset);
  void Fail(const std::string& name, const std::shared_ptr<AssetCache>& record);
  // Reads one asset of a loaded bundle under a bundle lock; nothing is called when the bundle was
  // released during the read.
  static engine::FrameTask ReadAsset(std::shared_ptr<ABCache> bundle, std::string bundleFile, std::string assetName,
                                     const engine::ClassInfo* type, AssetCallback done, Failure failed);
  static engine::FrameTask WebPicture(std::string url, std::weak_ptr<AssetCache> record, bool asSprite);
  static engine::FrameTask GroupReads(std::vector<std::string> names, std::vector<std::shared_ptr<ABCache>> bundles,
                                      std::function<void(std::vector<std::shared_ptr<engine::Object>>)> comp, Failure error);
  static engine::FrameTask OpenScene(std::string path, std::function<void()> comp);
  // Loads the scene bundle name + ".ab", remembers its first scene and hands that on.
  static void LoadSceneBundle(const std::string& name, std::function<void(const std::string& path)> then);
  static engine::FrameTask LocalTexture(std::string path, std::function<void(std::shared_ptr<engine::Texture2D>)> finish);
};

}  // namespace redoubt
