// Asset bundles: files of named assets and scenes in the engine's own format (docs/bundle-format.md).
//
// Opening a bundle reads its header and table and checks the signature, version, sizes and
// checksums; a truncated, foreign or damaged file is refused with an error text and nothing is
// opened. An open bundle keeps its file open and only its table in memory (LoadFromMemory keeps the
// image), reads an asset's bytes when it is first asked for and checks that asset's own checksum (a
// damaged asset gives no asset and an error); asking again gives the same object while anyone holds
// it. Asset references to other bundles are resolved in the loaded bundles this one lists as
// dependencies.
//
// Lifetime: a bundle is shared by std::shared_ptr and open until Unload (or until its last holder
// lets go, which unloads it keeping its assets). Unload(true) also destroys every asset loaded from
// it; Unload(false) leaves them to their holders. One bundle of a given name is open at a time.
//
// Threads: every function here is frame-loop only; the Async forms read and decode on the worker
// pool and complete on the frame loop (objects made there reach other code only through the frame
// loop, and references the workers let go of are dropped there). Scenes of an open bundle load by
// path with SceneManager::LoadSceneAdditive. The engine logs nothing here: errors go to the caller.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/AssetBundleFormat.h"
#include "engine/Bytes.h"
#include "engine/Object.h"

namespace engine {

class AssetBundle;
class AssetBundleCreateRequest;
class AssetBundleRequest;

class AssetBundle : public Object, public std::enable_shared_from_this<AssetBundle> {
  REDOUBT_CLASS(AssetBundle, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::LoadFromFileOrRaise>("LoadFromFile");
    d.template overloads<&Self::LoadAssetAnyType, &Self::LoadAssetOrRaise>("LoadAsset");
    d.template overloads<&Self::LoadAllAssetsAnyType, &Self::LoadAllAssets>("LoadAllAssets");
    d.template method<&Self::GetAllAssetNames>("GetAllAssetNames");
    d.template method<&Self::GetAllScenePaths>("GetAllScenePaths");
    d.template method<&Self::Contains>("Contains");
    d.template method<&Self::Unload>("Unload");
    d.template property<&Self::isStreamedSceneAssetBundle, nullptr>("isStreamedSceneAssetBundle");
  }

  // Opens a bundle file; null with `error` set when it cannot be read or is refused.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& file, std::string* error = nullptr);
  static std::shared_ptr<AssetBundle> LoadFromMemory(Bytes image, std::string* error = nullptr);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::filesystem::path& file);
  // Opens the first of `files` that opens, trying them in order on the worker (a missing or refused
  // file passes to the next); when none does, the error is the last one's.
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFirstFileAsync(std::vector<std::filesystem::path> files);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(Bytes image);

  // Every open bundle.
  static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
  static void UnloadAllAssetBundles(bool unloadAllObjects);

  ~AssetBundle() override;

  // The asset `name` that loads as `type` (any asset for Object); null with `error` set when there is
  // none, it is damaged, or the bundle is unloaded. Templates load as ObjectTemplate (also when
  // asked for GameObject); a picture asked for as Sprite gives a sprite over the whole picture.
  std::shared_ptr<Object> LoadAsset(std::string_view name, const ClassInfo& type, std::string* error = nullptr);
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view name, std::string* error = nullptr) {
    return std::dynamic_pointer_cast<T>(LoadAsset(name, T::StaticClass(), error));
  }
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string name, const ClassInfo& type);
  // Every asset that loads as `type`, in name order (scenes excluded).
  std::vector<std::shared_ptr<Object>> LoadAllAssets(const ClassInfo& type);

  std::vector<std::string> GetAllAssetNames() const;
  std::vector<std::string> GetAllScenePaths() const;
  bool Contains(const std::string& name) const;
  bool isStreamedSceneAssetBundle() const;
  const std::string& bundleName() const;
  const std::vector<std::string>& dependencies() const;
  bool isLoaded() const { return !unloaded_.load(); }

  void Unload(bool unloadAllLoadedObjects);

  // The forms scripts call. A bundle that cannot be opened, an unloaded bundle and a damaged asset are
  // errors with the engine's text; an asset the bundle does not have is nil.
  static std::shared_ptr<AssetBundle> LoadFromFileOrRaise(const std::string& file) {
    std::string error;
    auto bundle = LoadFromFile(file, &error);
    if (!bundle) throw std::runtime_error(error);
    return bundle;
  }
  std::shared_ptr<Object> LoadAssetOrRaise(const std::string& name, const ClassInfo& type) {
    std::string error;
    auto asset = LoadAsset(name, type, &error);
    size_t index = 0;
    if (!asset && (!isLoaded() || FindEntry(name, type, &index))) throw std::runtime_error(error);
    return asset;
  }
  std::shared_ptr<Object> LoadAssetAnyType(const std::string& name) { return LoadAssetOrRaise(name, Object::StaticClass()); }
  std::vector<std::shared_ptr<Object>> LoadAllAssetsAnyType() { return LoadAllAssets(Object::StaticClass()); }

  // Internal (the asynchronous requests and scene loading): load on any thread.
  struct Data;
  std::shared_ptr<Object> LoadAssetOnAnyThread(std::string_view name, const ClassInfo& type, std::string* error);
  bool unloadedWithObjects() const { return unloadedAll_.load(); }
  // The scene stored under `path`, as a document of roots; null with `error` set.
  std::shared_ptr<class ObjectTemplate> LoadScene(std::string_view path, std::string* error = nullptr);
  explicit AssetBundle(std::shared_ptr<const Data> data);

 private:
  friend class AssetBundleCreateRequest;
  static std::shared_ptr<AssetBundle> Open(std::shared_ptr<const Data> data, std::string* error);
  std::shared_ptr<Object> LoadEntry(size_t index, const ClassInfo& type, int depth, std::string* error);
  std::shared_ptr<Object> Lookup(std::string_view name, const ClassInfo& type, int depth);
  const BundleEntry* FindEntry(std::string_view name, const ClassInfo& type, size_t* index) const;

  std::shared_ptr<const Data> data_;
  mutable std::mutex mutex_;  // guards the cache: workers decode into it
  std::map<std::pair<size_t, const ClassInfo*>, std::weak_ptr<Object>> cache_;
  std::atomic<bool> unloaded_{false};
  std::atomic<bool> unloadedAll_{false};
};

// The asynchronous open of a bundle.
class AssetBundleCreateRequest : public AsyncOperation {
 public:
  // Null until done; null when done and the bundle was refused (see error()).
  const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }
  const std::string& error() const { return error_; }

  struct Job;
  explicit AssetBundleCreateRequest(std::shared_ptr<Job> job);

 protected:
  bool Poll() override;

 private:
  friend class AssetBundle;
  std::shared_ptr<Job> job_;
  std::shared_ptr<AssetBundle> bundle_;
  std::string error_;
};

// The asynchronous read of one asset of a bundle.
class AssetBundleRequest : public AsyncOperation {
 public:
  const std::shared_ptr<Object>& asset() const { return asset_; }
  template <class T>
  std::shared_ptr<T> assetAs() const {
    return std::dynamic_pointer_cast<T>(asset_);
  }
  const std::string& error() const { return error_; }

  struct Job;
  AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::shared_ptr<Job> job);

 protected:
  bool Poll() override;

 private:
  std::shared_ptr<AssetBundle> bundle_;
  std::shared_ptr<Job> job_;
  std::shared_ptr<Object> asset_;
  std::string error_;
};

}  // namespace engine
