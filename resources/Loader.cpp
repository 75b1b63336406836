/*
 * Hands out assets by name so that requests for the same name share one load and one reference
 * count. LoadAsset files a record in assetMap, StartLoad has the bundle manager load the bundle,
 * ReadAsset reads the asset from it, and Deliver or Fail answers the callbacks waiting on the
 * record. Pictures from web addresses skip the bundles and go through WebPicture to the same two
 * ends. Results are matched to their record before delivery, so one that arrives after a release
 * is dropped. Groups and scenes work on bundles directly and make no records.
 */
#include "resources/Loader.h"

#include "engine/AssetBundle.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ObjectTemplate.h"
#include "engine/Sprite.h"
#include "engine/SpriteAtlas.h"
#include "engine/WebRequest.h"
#include "resources/AssetBundleManager.h"
#include "resources/AtlasRelative.h"
#include "resources/ContentTools.h"
#include "startup/YieldHelper.h"

namespace redoubt {

// Scene path by the name used to load it. LoadSceneBundle fills it and UnLoadScene reads it, so a
// scene can be closed by name only after its bundle has loaded here.
std::map<std::string, std::string> Loader::sceneKeyMap;

namespace {

bool IsWebAddress(const std::string& name) { return name.starts_with("http://") || name.starts_with("https://"); }

// Templates are handed over inactive: whoever instantiates a panel activates it.
void PrepareForDelivery(const std::shared_ptr<engine::Object>& asset) {
  if (auto* tpl = dynamic_cast<engine::ObjectTemplate*>(asset.get())) tpl->SetActive(false);
}

// A function rather than a braced temporary inside co_await: GCC 12 destroys such a temporary twice.
engine::WaitUntil SceneOpened(const std::string& path) {
  return engine::WaitUntil{[path] { return engine::Engine::Current().scenes().IsSceneLoaded(path); }};
}

}  // namespace

// Tasks and callbacks that may finish after the loader has gone use this and test for null instead
// of calling instance().
Loader* Loader::Existing() { return SingtonMng::Contains<Loader>() ? instance() : nullptr; }

void Loader::SingtonInit() {
  RegisterResourceClasses();  // atlas lists and tables inside bundles
  assetMap.clear();
}

void Loader::OnEnable() {
  // Late-bound atlases: a request for a tag is a shared load of that atlas.
  engine::SpriteAtlasManager::SetAtlasRequested([](const std::string& tag, engine::SpriteAtlasManager::Bind bind) {
    // The tag serves as the asset name. There is no error callback, so if the atlas fails to load,
    // or the result is not an atlas, bind is not called.
    LoadAsset(
        tag,
        [bind = std::move(bind)](std::shared_ptr<engine::Object> atlas) {
          if (auto a = std::dynamic_pointer_cast<engine::SpriteAtlas>(atlas)) bind(std::move(a));
        },
        nullptr, &engine::SpriteAtlas::StaticClass());
  });
}

void Loader::OnDisable() { engine::SpriteAtlasManager::SetAtlasRequested({}); }

// A sprite packed in an atlas lives in the atlas's bundle, other assets in one of their own:
// "tree" gives "tree.ab", but if its atlas is "plants" the result is "plants.ab". StartLoad
// applies the same rule, and the two must agree or a release would name the wrong bundle.
std::string Loader::BundleOf(const std::string& name) {
  return AtlasRelative::GetAtlasName(name).value_or(name) + ".ab";
}

void Loader::LoadAsset(const std::string& name, AssetCallback comp, Failure error, const engine::ClassInfo* type) {
  Loader* self = instance();
  // Only the name is compared. A later request shares the record whatever type it asks for,
  // because the type counts just for the first load.
  if (auto it = self->assetMap.find(name); it != self->assetMap.end()) {
    auto record = it->second;
    ++record->refCount;
    if (record->isFinish) {
      // A finished asset is handed over before LoadAsset returns, so callers must be ready for
      // their callback at once.
      if (comp) comp(record->asset);
    } else {
      record->comp.push_back(std::move(comp));
      record->error.push_back(std::move(error));
    }
    return;
  }
  auto record = std::make_shared<AssetCache>();
  record->name = name;
  record->refCount = 1;
  record->comp.push_back(std::move(comp));
  record->error.push_back(std::move(error));
  // Filed before the load starts, so that an immediate answer finds the record and a repeated
  // request joins it.
  self->assetMap[name] = record;

  const bool sprite = type && type->IsA(engine::Sprite::StaticClass());
  const bool texture = type && type->IsA(engine::Texture2D::StaticClass());
  // A web address is fetched as a picture only when a sprite or texture was asked for; otherwise
  // the name is treated as a bundle's.
  if ((sprite || texture) && IsWebAddress(name)) {
    YieldHelper::StartYield(WebPicture(name, record, sprite));
    return;
  }
  self->StartLoad(std::move(record), type);
}

void Loader::StartLoad(std::shared_ptr<AssetCache> record, const engine::ClassInfo* type) {
  const std::string name = record->name;
  const std::optional<std::string> atlas = AtlasRelative::GetAtlasName(name);
  const std::string bundleFile = atlas.value_or(name) + ".ab";
  const std::string assetName = atlas.value_or(name);
  // For a packed sprite the whole atlas is read whatever type was requested, and the sprite is
  // picked out of it in done.
  const engine::ClassInfo* readType =
      atlas ? &engine::SpriteAtlas::StaticClass() : (type ? type : &engine::Object::StaticClass());
  // The callbacks must not keep the record alive: once a release takes it out of the map, lock()
  // can give null and the late result is ignored.
  std::weak_ptr<AssetCache> weak = record;

  // Deliveries go to this record only: a release and a new request of the same name in between
  // make a new record with its own load.
  auto failed = [name, weak] {
    // The bundle did not load on this path, so there is no bundle reference to give back, unlike
    // in failedRead.
    if (Loader* loader = Existing()) loader->Fail(name, weak.lock());
  };
  // A read that fails after its bundle loaded also gives the bundle reference back — unless the
  // record was released meanwhile, which gave it back already.
  auto failedRead = [name, weak, bundleFile] {
    Loader* loader = Existing();
    auto current = weak.lock();
    if (!loader || !loader->Holds(name, current)) return;
    if (AssetBundleManager* manager = AssetBundleManager::Existing())
      manager->UnLoadAB(AssetBundleManager::GetHexABName(bundleFile));
    loader->Fail(name, current);
  };
  auto done = [name, weak, atlas, failedRead](std::shared_ptr<engine::Object> asset) {
    if (atlas) {
      auto packed = std::dynamic_pointer_cast<engine::SpriteAtlas>(asset);
      // The atlas was read under its own name; the sprite is looked up by the full requested name.
      // A missing sprite counts as a failed read.
      asset = packed ? packed->GetSprite(name) : nullptr;
      if (!asset) return failedRead();
    }
    if (Loader* loader = Existing()) loader->Deliver(name, weak.lock(), std::move(asset));
  };
  AssetBundleManager::instance()->LoadAB(
      bundleFile,
      [bundleFile, assetName, readType, done, failedRead](std::shared_ptr<ABCache> bundle) {
        YieldHelper::StartYield(ReadAsset(std::move(bundle), bundleFile, assetName, readType, done, failedRead));
      },
      failed);
}

// Ends in one of three ways: done with the asset, failed when the bundle has no such asset, or
// neither when the manager or bundle is gone. GroupReads relies on telling the third case apart.
engine::FrameTask Loader::ReadAsset(std::shared_ptr<ABCache> bundle, std::string bundleFile, std::string assetName,
                                    const engine::ClassInfo* type, AssetCallback done, Failure failed) {
  AssetBundleManager* manager = AssetBundleManager::Existing();
  if (!manager || !bundle || !bundle->ab) co_return;
  auto request = bundle->ab->LoadAssetAsync(assetName, *type);
  manager->LockAB(bundleFile);
  co_await request->Wait();
  // Looked up again because the manager may have gone during the wait, which would leave the
  // earlier pointer dangling.
  manager = AssetBundleManager::Existing();
  if (!manager || !manager->UnLockAB(bundleFile)) co_return;  // released meanwhile: deliver nothing
  if (auto asset = request->asset()) {
    PrepareForDelivery(asset);
    if (done) done(std::move(asset));
    co_return;
  }
  if (failed) failed();
}

// Compares the record itself as well as the name. If a name is requested, released and requested
// again, the map holds the second record and an answer meant for the first is refused. A null
// record, from an expired weak pointer, is refused too.
bool Loader::Holds(const std::string& name, const std::shared_ptr<AssetCache>& record) const {
  auto it = assetMap.find(name);
  return record && it != assetMap.end() && it->second == record;
}

void Loader::Deliver(const std::string& name, const std::shared_ptr<AssetCache>& record,
                     std::shared_ptr<engine::Object> asset) {
  if (!Holds(name, record)) return;
  record->isFinish = true;
  record->asset = std::move(asset);
  // The record is already marked finished and its lists are emptied before any callback runs, so a
  // callback may request or release the same name without disturbing the loop. The caller's shared
  // pointer keeps the record alive meanwhile.
  auto waiting = std::move(record->comp);
  record->comp.clear();
  record->error.clear();
  for (auto& c : waiting)
    if (c) c(record->asset);
}

void Loader::Fail(const std::string& name, const std::shared_ptr<AssetCache>& record) {
  if (!Holds(name, record)) return;
  // Erased before the callbacks, so one of them can ask for the name again and start a new load.
  // The references counted so far go with the record.
  assetMap.erase(name);  // the next request tries again
  auto waiting = std::move(record->error);
  record->comp.clear();
  record->error.clear();
  for (auto& e : waiting)
    if (e) e();
}

void Loader::UnLoadAsset(const std::shared_ptr<engine::Object>& asset) {
  if (asset) UnLoadAssetWithName(asset->name());
}

void Loader::UnLoadAssetWithName(const std::string& name) {
  Loader* self = Existing();
  if (!self) return;
  if (auto it = self->assetMap.find(name); it != self->assetMap.end()) {
    // A record took one bundle reference however many requests share it. Three requests need three
    // releases, counting 2, 1, 0, and only the last goes on to the bundle.
    if (--it->second->refCount > 0) return;
    // If the load is still running, this also discards the waiting callbacks: neither comp nor
    // error is called for them.
    self->assetMap.erase(it);
  }
  // Also reached by names without a record, such as those read through LoadAssetGroup, which
  // loaded a bundle but filed nothing in assetMap.
  if (AssetBundleManager* manager = AssetBundleManager::Existing())
    manager->UnLoadAB(AssetBundleManager::GetHexABName(BundleOf(name)));
}

void Loader::LoadAssetBundle(const std::string& abFileName, BundleCallback comp, Failure error) {
  AssetBundleManager::instance()->LoadAB(abFileName, std::move(comp), std::move(error));
}

// Takes the same file name as LoadAssetBundle, ending included; the manager unloads by the name
// GetHexABName makes of it.
void Loader::UnLoadAssetBundle(const std::string& abFileName) {
  if (AssetBundleManager* manager = AssetBundleManager::Existing())
    manager->UnLoadAB(AssetBundleManager::GetHexABName(abFileName));
}

void Loader::LoadAssetBundleGroup(std::vector<std::string> abFileName,
                                  std::function<void(std::vector<std::shared_ptr<ABCache>>)> comp, Failure error) {
  struct Group {
    std::vector<std::shared_ptr<ABCache>> records;
    size_t reported = 0;
    bool failed = false;
    std::function<void(std::vector<std::shared_ptr<ABCache>>)> comp;
    Failure error;
  };
  auto group = std::make_shared<Group>();
  // Sized up front so each bundle lands at the index of its name, in whatever order they arrive.
  // It also fixes the number of reports to wait for, so answers given while the loop still runs
  // cannot end the group early.
  group->records.resize(abFileName.size());
  group->comp = std::move(comp);
  group->error = std::move(error);
  // With no bundles nothing would ever report, so the empty group is answered here.
  if (abFileName.empty()) {
    if (group->comp) group->comp({});
    return;
  }
  auto report = [group] {
    // The group answers once, after the last report. With three bundles of which the second fails,
    // reports one and two return here and the third calls error.
    if (++group->reported < group->records.size()) return;
    if (!group->failed) {
      if (group->comp) group->comp(group->records);
    } else if (group->error) {
      group->error();
    }
  };
  for (size_t i = 0; i < abFileName.size(); ++i)
    AssetBundleManager::instance()->LoadAB(
        abFileName[i],
        [group, i, report](std::shared_ptr<ABCache> record) {
          group->records[i] = std::move(record);
          report();
        },
        [group, report] {
          group->failed = true;
          report();
        });
}

void Loader::LoadAssetGroup(std::vector<std::string> name,
                            std::function<void(std::vector<std::shared_ptr<engine::Object>>)> comp, Failure error) {
  std::vector<std::string> bundles;
  // Each name stands for its own bundle here, without the atlas lookup that LoadAsset makes.
  for (const auto& n : name) bundles.push_back(n + ".ab");
  LoadAssetBundleGroup(
      bundles,
      [name, comp, error](std::vector<std::shared_ptr<ABCache>> records) {
        YieldHelper::StartYield(GroupReads(name, std::move(records), comp, error));
      },
      error);
}

engine::FrameTask Loader::GroupReads(std::vector<std::string> names, std::vector<std::shared_ptr<ABCache>> bundles,
                                     std::function<void(std::vector<std::shared_ptr<engine::Object>>)> comp,
                                     Failure error) {
  std::vector<std::shared_ptr<engine::Object>> assets;
  // Reads run one after another, so the assets come out in the order of the names.
  for (size_t i = 0; i < names.size(); ++i) {
    std::shared_ptr<engine::Object> asset;
    // Assumed until one of the callbacks says otherwise, since ReadAsset calls neither when the
    // bundle is gone. Capturing locals by reference works because the read is awaited within the
    // same pass of the loop.
    bool released = true;
    co_await ReadAsset(
        bundles[i], names[i] + ".ab", names[i], &engine::Object::StaticClass(),
        [&](std::shared_ptr<engine::Object> a) {
          released = false;
          asset = std::move(a);
        },
        [&] { released = false; });
    if (released) co_return;  // the bundle went away during the read
    // The first failed read ends the whole group; assets read before it are not handed over.
    if (!asset) {
      if (error) error();
      co_return;
    }
    assets.push_back(std::move(asset));
  }
  if (comp) comp(std::move(assets));
}

void Loader::LoadSceneBundle(const std::string& name, std::function<void(const std::string& path)> then) {
  AssetBundleManager::instance()->LoadAB(
      name + ".ab",
      [name, then = std::move(then)](std::shared_ptr<ABCache> record) {
        auto paths = record && record->ab ? record->ab->GetAllScenePaths() : std::vector<std::string>();
        // A bundle without scenes is only logged: then is not called, so the caller's comp does
        // not run either.
        if (paths.empty()) {
          engine::Log::Error("the bundle " + name + ".ab holds no scene");
          return;
        }
        // Only the first scene of a bundle is used, and loading the name again overwrites the
        // entry.
        sceneKeyMap[name] = paths.front();
        then(paths.front());
      },
      nullptr);
}

void Loader::LoadScene(const std::string& name, std::function<void()> comp) {
  LoadSceneBundle(name, [comp = std::move(comp)](const std::string& path) {
    instance()->StartTask(OpenScene(path, comp));
  });
}

// Parameters are taken by value because the task goes on after the lambda that started it has
// returned.
engine::FrameTask Loader::OpenScene(std::string path, std::function<void()> comp) {
  auto& scenes = engine::Engine::Current().scenes();
  scenes.LoadSceneAdditive(path);
  co_await SceneOpened(path);
  if (comp) comp();
}

// Loads the bundle and notes its scene path without opening the scene.
void Loader::CacheScene(const std::string& name, std::function<void()> comp) {
  LoadSceneBundle(name, [comp = std::move(comp)](const std::string&) {
    if (comp) comp();
  });
}

// Closes the scene alone; its bundle stays loaded until it is released through UnLoadAssetBundle.
// A name without a known path is ignored.
void Loader::UnLoadScene(const std::string& name) {
  auto it = sceneKeyMap.find(name);
  if (it != sceneKeyMap.end()) engine::Engine::Current().scenes().UnloadScene(it->second);
}

// Holds the record weakly during the download, so a release in that time lets it go and the
// picture is dropped on arrival.
engine::FrameTask Loader::WebPicture(std::string url, std::weak_ptr<AssetCache> weak, bool asSprite) {
  auto request = engine::WebRequest::GetTexture(url);
  co_await request->SendWebRequest()->Wait();
  Loader* loader = Existing();
  auto record = weak.lock();
  if (!loader || !record) co_return;
  if (request->result() == engine::WebRequest::Result::Success && request->texture()) {
    std::shared_ptr<engine::Object> picture = request->texture();
    if (asSprite) picture = engine::Sprite::WholePicture(request->texture());
    // The record is filed under the address, and UnLoadAsset finds records by the asset's own
    // name, so the two must match.
    picture->SetName(url);
    loader->Deliver(url, record, std::move(picture));
    co_return;
  }
  // A transfer can succeed without yielding a picture, in which case there may be no error text to
  // log.
  if (!request->error().empty()) engine::Log::Error(request->error());
  loader->Fail(url, record);
}

// Makes no record, so each call reads the file anew and there is nothing to release by name. The
// callback gets null on failure.
void Loader::LoadLocalTexture(const std::string& path, std::function<void(std::shared_ptr<engine::Texture2D>)> finish) {
  YieldHelper::StartYield(LocalTexture(path, std::move(finish)));
}

engine::FrameTask Loader::LocalTexture(std::string path, std::function<void(std::shared_ptr<engine::Texture2D>)> finish) {
  auto request = engine::WebRequest::GetTexture("file:///" + path);
  co_await request->SendWebRequest()->Wait();
  if (request->result() == engine::WebRequest::Result::Success && request->texture()) {
    if (finish) finish(request->texture());
    co_return;
  }
  if (finish) finish(nullptr);
  engine::Log::Error(request->error());
}

}  // namespace redoubt
