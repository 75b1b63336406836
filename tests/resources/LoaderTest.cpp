// The loader on real bundles made by the content tools: shared records, atlas sprites, groups,
// scenes, late-bound atlases, web and local pictures, releases during reads, and the blocking reads.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/ObjectTemplate.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Transform.h"
#include "resources/AssetBundleManager.h"
#include "resources/Atlas.h"
#include "resources/DestroyAutoUnload.h"
#include "resources/QuobeALG.h"
#include "tests/resources/ContentFixture.h"
#include "tests/testkit/LocalServers.h"

namespace redoubt::testing {
namespace {

using engine::LogLevel;

// Builds small bundles with the content tools and loads them through Loader, checking what arrives
// and what stays in memory. Two layers of counted records are watched: Loader's assetMap, keyed by
// asset name or address, and the bundle manager's abMap, keyed by the encoded file name computed
// here. Tests start loads, step frames until the callbacks have counted themselves, release what
// they took, and step again before expecting a bundle to be gone. LoaderWebTest adds a local web
// server, while LoaderBlockingTest covers the reads that return their result directly.
std::string Hex(const std::string& logical) { return QuobeALG::EncodeHexString(logical) + ".ab"; }

class LoaderTest : public ContentFixture {
 protected:
  // The bundles have to be built before InstallManifest, and the atlas table is read only once
  // they are installed. The engine starts last.
  void SetUp() override {
    ContentFixture::SetUp();
    TextBundle("common", {"shared_note"});
    // note depends on common, so tests can check that a dependency comes and goes with the bundle
    // that needs it.
    TextBundle("note", {"note"}, {"common"});
    for (const char* g : {"g1", "g2", "g3"}) TextBundle(g, {g});
    Build("panel", {Source("panel/panel.prefab", R"({"format":"redoubt-template","version":1,"root":{"name":"Panel"}})")});
    // One picture of 16 by 8 pixels is cut into two squares of 8: icon_a starts at x = 0 and
    // icon_b at x = 8.
    Build("icons", {SourceBytes("icons/icons_tex.png", Picture(16, 8, {255, 0, 0, 255})),
                    Source("icons/icons.spriteatlas", R"({"texture":"icons_tex","sprites":[)"
                                                      R"({"name":"icon_a","rect":[0,0,8,8]},)"
                                                      R"({"name":"icon_b","rect":[8,0,8,8]}]})")});
    Build("level", {Source("level/level.scene", R"({"format":"redoubt-scene","version":1,"roots":[{"name":"LevelRoot"}]})")});
    // The two lists run in parallel, sprite i belonging to atlas i. icon_gone is listed on purpose
    // although the icons atlas has no such sprite.
    Build("atlas_relative", {Source("atlas_relative/atlas_relative.asset",
                                    R"({"class":"AtlasRelative","values":{"sprites":["icon_a","icon_b","icon_gone"],)"
                                    R"("atlasName":["icons","icons","icons"]}})")});
    // The bundle g4 exists but holds no asset called g4, so a load of g4 gets as far as the asset
    // and fails there.
    Build("g4", {Source("g4/not_g4.txt", "x")});
    // The child's name matters: DestroyAutoUnload releases the asset named like the first child,
    // here note.
    Build("holder", {Source("holder/holder.prefab", R"({"format":"redoubt-template","version":1,"root":{)"
                                                    R"("name":"Holder","components":[{"class":"DestroyAutoUnload"}],)"
                                                    R"("children":[{"name":"note"}]}})")});
    // Both sprites and alphaTex refer to the same texture, so a test can check that they end up
    // sharing one object.
    Build("sheet", {SourceBytes("sheet/sheet_tex.png", Picture(8, 4, {9, 9, 9, 255})),
                    Source("sheet/s1.sprite", R"({"texture":"sheet_tex","rect":[0,0,4,4]})"),
                    Source("sheet/s2.sprite", R"({"texture":"sheet_tex","rect":[4,0,4,4]})"),
                    Source("sheet/sheet.asset", R"({"class":"Atlas","values":{"sprites":[{"asset":"s1"},{"asset":"s2"}],)"
                                                R"("alphaTex":{"asset":"sheet_tex"},"tmpOrder":3,"LayerName":"UI"}})")});
    InstallManifest();
    AtlasRelative::Init();
    Engine();
  }
  void Build(const std::string& name, std::vector<fs::path> files) {
    std::string error;
    // BuildBundle reports failure by an empty result and puts the reason into error.
    ASSERT_FALSE(BuildBundle({name, std::move(files), {}}, packageFolder(), &error).empty()) << error;
  }
  AssetBundleManager& Manager() { return *AssetBundleManager::instance(); }
  // True while the manager has a record for the bundle, whether or not its read has finished.
  bool Held(const std::string& logical) { return Manager().abMap.count(Hex(logical)) > 0; }
  bool Settle(const std::function<bool()>& done) { return StepUntilReal(Engine(), done); }

  // Counts callbacks and keeps the last asset. The callbacks hold a pointer to this object, so it
  // has to outlive the load it was passed to.
  struct Calls {
    int comp = 0, error = 0;
    std::shared_ptr<engine::Object> asset;
    Loader::AssetCallback Comp() {
      return [this](std::shared_ptr<engine::Object> a) {
        ++comp;
        asset = std::move(a);
      };
    }
    Loader::Failure Error() {
      return [this] { ++error; };
    }
  };
};

TEST_F(LoaderTest, TwoRequestsBeforeDeliveryShareOneLoad) {
  Calls first, second;
  Loader::LoadAny("note", first.Comp(), first.Error());
  Loader::LoadAny("note", second.Comp(), second.Error());
  // No frame has run yet, so both requests are counted on one record before anything is delivered.
  EXPECT_EQ(Loader::instance()->assetMap.at("note")->refCount, 2);
  ASSERT_TRUE(Settle([&] { return first.comp && second.comp; }));
  EXPECT_EQ(first.asset, second.asset);
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(first.asset);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "text of note");
  // The bundle is counted per asset record, not per waiter: two requests for note still take one
  // reference on it.
  EXPECT_EQ(Manager().abMap.at(Hex("note"))->refCount, 1);  // one bundle request

  Calls third;  // delivered already: answered at once
  Loader::LoadAny("note", third.Comp(), third.Error());
  // No frame is stepped between the request and this check, so the callback must have run inside
  // LoadAny.
  EXPECT_EQ(third.asset, first.asset);

  // Three requests left a count of 3. Releasing once by name and once by object leaves 1, so the
  // bundle stays; the third release brings the count to 0 and lets it go.
  Loader::UnLoadAssetWithName("note");
  Loader::UnLoadAsset(first.asset);
  Engine().Step();
  EXPECT_TRUE(Held("note"));
  Loader::UnLoadAssetWithName("note");
  Engine().Step();
  EXPECT_FALSE(Held("note"));
  EXPECT_FALSE(Held("common"));
  EXPECT_TRUE(Loader::instance()->assetMap.empty());
}

TEST_F(LoaderTest, TemplatesAreDeliveredInactive) {
  Calls panel;
  // The type asked for is GameObject, but what arrives is an ObjectTemplate to make instances
  // from.
  Loader::LoadAsset("panel", panel.Comp(), panel.Error(), &engine::GameObject::StaticClass());
  ASSERT_TRUE(Settle([&] { return panel.comp == 1; }));
  auto tpl = std::dynamic_pointer_cast<engine::ObjectTemplate>(panel.asset);
  ASSERT_NE(tpl, nullptr);
  EXPECT_FALSE(tpl->activeSelf());
}

TEST_F(LoaderTest, ASpriteOfTheAtlasTableComesFromItsAtlas) {
  Calls a, b;
  // No bundle is named icon_a or icon_b. The atlas table leads both names to the bundle icons.
  Loader::LoadAsset("icon_a", a.Comp(), a.Error(), &engine::Sprite::StaticClass());
  Loader::LoadAsset("icon_b", b.Comp(), b.Error(), &engine::Sprite::StaticClass());
  ASSERT_TRUE(Settle([&] { return a.comp && b.comp; }));
  auto sa = std::dynamic_pointer_cast<engine::Sprite>(a.asset);
  auto sb = std::dynamic_pointer_cast<engine::Sprite>(b.asset);
  ASSERT_TRUE(sa && sb);
  EXPECT_EQ(sa->name(), "icon_a");
  EXPECT_EQ(sb->rect().x, 8);
  EXPECT_EQ(sa->texture(), sb->texture());
  // Each sprite has its own asset record, and each record takes one reference on the shared
  // bundle. Both must be released before the bundle goes.
  EXPECT_EQ(Manager().abMap.at(Hex("icons"))->refCount, 2);
  Loader::UnLoadAsset(a.asset);
  Loader::UnLoadAsset(b.asset);
  Engine().Step();
  EXPECT_FALSE(Held("icons"));

  Calls gone;  // listed in the table, missing from the atlas
  Loader::LoadAsset("icon_gone", gone.Comp(), gone.Error(), &engine::Sprite::StaticClass());
  ASSERT_TRUE(Settle([&] { return gone.comp + gone.error > 0; }));
  // The error is reported before the bundle is dropped, so one more frame is needed before
  // checking Held.
  Engine().Step();
  EXPECT_EQ(gone.error, 1);
  EXPECT_FALSE(Held("icons"));  // the failed load gave its reference back
}

TEST_F(LoaderTest, AFailedLoadCallsEveryWaiterOnceAndTheNextRequestTriesAgain) {
  Calls first, second;
  engine::LogCapture log;
  Loader::LoadAny("nothing", first.Comp(), first.Error());
  Loader::LoadAny("nothing", second.Comp(), second.Error());  // waits on the same record... which failed at once
  // Both errors have arrived without a single frame, so a name without a bundle fails inside the
  // call.
  EXPECT_EQ(first.error, 1);
  EXPECT_EQ(second.error, 1);
  EXPECT_EQ(first.comp + second.comp, 0);

  Calls missingAsset;  // the bundle loads, the asset is not in it
  // note is in its bundle as text, so asking for a texture of that name finds nothing.
  Loader::LoadAsset("note", missingAsset.Comp(), missingAsset.Error(), &engine::Texture2D::StaticClass());
  ASSERT_TRUE(Settle([&] { return missingAsset.error == 1; }));
  // The failed record has to leave the map; otherwise the retry below would join it and not start
  // a new read.
  EXPECT_FALSE(Loader::instance()->assetMap.count("note"));
  Engine().Step();
  EXPECT_FALSE(Held("note"));  // the failed read gave its bundle back
  Calls retry;
  Loader::LoadAny("note", retry.Comp(), retry.Error());
  ASSERT_TRUE(Settle([&] { return retry.comp == 1; }));
}

TEST_F(LoaderTest, ADamagedAssetFailsItsLoadAndGivesItsBundleBack) {
  const fs::path file = packageFolder() / Hex("note");
  std::string bytes = testkit::ReadFile(file);
  // Flipping one bit leaves the file's length unchanged, so only a check of the content can notice
  // the damage.
  bytes[bytes.size() - 2] = static_cast<char>(bytes[bytes.size() - 2] ^ 0x20);  // inside the asset's data
  testkit::WriteFile(file, bytes);
  Calls note;
  engine::LogCapture log;
  Loader::LoadAny("note", note.Comp(), note.Error());
  ASSERT_TRUE(Settle([&] { return note.comp + note.error > 0; }));
  Engine().Step();
  EXPECT_EQ(note.error, 1);
  EXPECT_EQ(note.comp, 0);
  EXPECT_FALSE(Held("note"));
  EXPECT_FALSE(Held("common"));
}

TEST_F(LoaderTest, ABundleReleasedDuringAReadDeliversNothing) {
  Calls note;
  Loader::LoadAny("note", note.Comp(), note.Error());
  // Until the read has started and holds its lock: refCount is the request's plus the lock's. (The
  // read may start a frame after the bundle is there, depending on the threads' timing.)
  ASSERT_TRUE(Settle([&] {
    auto it = Manager().abMap.find(Hex("note"));
    return it != Manager().abMap.end() && it->second->finish && it->second->refCount == 2;
  }));
  // Gives back the request's reference while the read still holds its own. The bundle can only go
  // once the read has let go too, which is why the next line waits.
  Loader::UnLoadAssetWithName("note");
  ASSERT_TRUE(Settle([&] { return !Held("note"); }));
  Engine().Step(3);
  // A released request is answered neither with the asset nor with an error.
  EXPECT_EQ(note.comp + note.error, 0);
  EXPECT_FALSE(Held("common"));
}

TEST_F(LoaderTest, BundleGroupsReportOnceInOrderOrFailOnce) {
  struct Case {
    std::vector<std::string> files;
    // The successful case lists g3 before g1 and g2, so records returned in sorted order would be
    // noticed. The failing case puts the absent bundle between two good ones.
    bool ok;
  } cases[] = {{{"g3.ab", "g1.ab", "g2.ab"}, true}, {{"g1.ab", "absent.ab", "g2.ab"}, false}};
  for (const auto& c : cases) {
    int comp = 0, error = 0;
    std::vector<std::shared_ptr<ABCache>> records;
    engine::LogCapture log;
    Loader::LoadAssetBundleGroup(
        c.files,
        [&](std::vector<std::shared_ptr<ABCache>> r) {
          ++comp;
          records = std::move(r);
        },
        [&] { ++error; });
    // Also waits for the manager to become idle, because after a failure other members of the
    // group may still be loading.
    ASSERT_TRUE(Settle([&] { return comp + error > 0 && Manager().currentLoaderNum() == 0; }));
    // Two more frames give a second report the chance to show up in the counts.
    Engine().Step(2);
    EXPECT_EQ(comp, c.ok ? 1 : 0);
    EXPECT_EQ(error, c.ok ? 0 : 1);
    if (c.ok) {
      ASSERT_EQ(records.size(), 3u);
      for (size_t i = 0; i < 3; ++i) EXPECT_EQ(records[i]->abName, AssetBundleManager::GetHexABName(c.files[i]));
    }
    // Releases all the names in the failing case too, the absent one included, and expects the map
    // to be empty either way.
    for (const auto& f : c.files) Loader::UnLoadAssetBundle(f);
    Engine().Step();
    EXPECT_TRUE(Manager().abMap.empty());
  }
}

TEST_F(LoaderTest, AssetGroupsReadEveryAssetInOrder) {
  std::vector<std::shared_ptr<engine::Object>> assets;
  int error = 0;
  // g2 is asked for first, so the order of the result has to follow the request and not the
  // alphabet.
  Loader::LoadAssetGroup({"g2", "g1"}, [&](auto a) { assets = std::move(a); }, [&] { ++error; });
  ASSERT_TRUE(Settle([&] { return !assets.empty() || error; }));
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(assets[0]->name(), "g2");
  EXPECT_EQ(assets[1]->name(), "g1");
  EXPECT_TRUE(Loader::instance()->assetMap.empty());  // group assets have no shared records
  EXPECT_EQ(Manager().abMap.at(Hex("g1"))->refCount, 1);
}

TEST_F(LoaderTest, AnAssetGroupWithAMissingAssetFailsOnce) {
  int comp = 0, error = 0;
  // g4 stands between two names that load, so the failure has to win over assets that were read
  // successfully.
  Loader::LoadAssetGroup({"g1", "g4", "g2"}, [&](auto) { ++comp; }, [&] { ++error; });
  ASSERT_TRUE(Settle([&] { return comp + error > 0; }));
  // More frames after the first callback, so that a second error or a late success would be
  // counted.
  Engine().Step(3);
  EXPECT_EQ(comp, 0);
  EXPECT_EQ(error, 1);
}

TEST_F(LoaderTest, SpriteListsFindTheirSpritesByName) {
  Calls sheet;
  Loader::LoadAny("sheet", sheet.Comp(), sheet.Error());
  ASSERT_TRUE(Settle([&] { return sheet.comp + sheet.error > 0; }));
  auto atlas = std::dynamic_pointer_cast<Atlas>(sheet.asset);
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->tmpOrder, 3);
  EXPECT_EQ(atlas->LayerName, "UI");
  ASSERT_NE(atlas->alphaTex, nullptr);
  auto s2 = atlas->GetSpriteByName("s2");
  ASSERT_NE(s2, nullptr);
  EXPECT_EQ(s2->rect().x, 4);
  // The same object, not merely an equal picture: the sprite and alphaTex share one loaded
  // texture.
  EXPECT_EQ(s2->texture(), atlas->alphaTex);
  // An unknown name gives null and no error.
  EXPECT_EQ(atlas->GetSpriteByName("s3"), nullptr);
}

TEST_F(LoaderTest, ScenesOpenFromTheirBundleAndClose) {
  bool opened = false;
  Loader::LoadScene("level", [&] { opened = true; });
  ASSERT_TRUE(Settle([&] { return opened; }));
  EXPECT_EQ(Loader::sceneKeyMap.at("level"), "level");
  EXPECT_NE(engine::GameObject::Find("LevelRoot"), nullptr);
  Loader::UnLoadScene("level");
  // Closing the scene takes effect over the following frames, not inside UnLoadScene.
  Engine().Step(2);
  EXPECT_EQ(engine::GameObject::Find("LevelRoot"), nullptr);

  bool cached = false;
  // Cleared so that the entry checked below can only come from CacheScene and not from the scene
  // opened before.
  Loader::sceneKeyMap.clear();
  Loader::CacheScene("level", [&] { cached = true; });
  ASSERT_TRUE(Settle([&] { return cached; }));
  EXPECT_EQ(Loader::sceneKeyMap.at("level"), "level");
  // Caching makes the scene known but does not open it, so its root object must not exist.
  EXPECT_EQ(engine::GameObject::Find("LevelRoot"), nullptr);
}

TEST_F(LoaderTest, LateBoundAtlasesLoadThroughTheLoader) {
  // Called only to create the loader. The request below goes to SpriteAtlasManager and not to
  // Loader, so the loader has to be there already to answer it.
  Loader::instance();
  std::shared_ptr<engine::SpriteAtlas> bound;
  EXPECT_TRUE(engine::SpriteAtlasManager::RequestAtlas("icons", [&](auto atlas) { bound = std::move(atlas); }));
  ASSERT_TRUE(Settle([&] { return bound != nullptr; }));
  EXPECT_EQ(bound->spriteCount(), 2);
  // The atlas got an ordinary asset record under its tag, holding one reference for this request.
  EXPECT_EQ(Loader::instance()->assetMap.at("icons")->refCount, 1);
  bool answered = false;  // a tag nobody has: no answer, nothing breaks
  engine::LogCapture log;
  engine::SpriteAtlasManager::RequestAtlas("nope", [&](auto) { answered = true; });
  Engine().Step(3);
  EXPECT_FALSE(answered);
}

TEST_F(LoaderTest, HoldersReleaseTheAssetOfTheirFirstChild) {
  Calls note;
  Loader::LoadAny("note", note.Comp(), note.Error());
  // The second request raises the count to 2, so that after one release the record is still in the
  // map and its count can be read.
  Loader::LoadAny("note", note.Comp(), note.Error());
  ASSERT_TRUE(Settle([&] { return note.comp == 2; }));
  auto* empty = engine::GameObject::Create("EmptyHolder");
  empty->AddComponent<DestroyAutoUnload>();
  engine::Object::Destroy(empty);
  Engine().Step();
  // A holder without children has no name to release by, so the count stays at 2.
  EXPECT_EQ(Loader::instance()->assetMap.at("note")->refCount, 2);

  auto* holder = engine::GameObject::Create("Holder");
  holder->AddComponent<DestroyAutoUnload>();
  // The object made here only lends its name. Being the first child called note, it makes the
  // holder release one reference to that asset, from 2 to 1.
  engine::GameObject::Create("note")->transform()->SetParent(holder->transform(), false);
  engine::Object::Destroy(holder);
  Engine().Step();
  EXPECT_EQ(Loader::instance()->assetMap.at("note")->refCount, 1);
}

TEST_F(LoaderTest, AuthoredHoldersReleaseWhenTheirInstanceGoes) {
  Calls note, holder;
  // Two references again, so that the release by the destroyed instance leaves a record to look
  // at.
  Loader::LoadAny("note", note.Comp(), note.Error());
  Loader::LoadAny("note", note.Comp(), note.Error());
  Loader::LoadAsset("holder", holder.Comp(), holder.Error(), &engine::GameObject::StaticClass());
  ASSERT_TRUE(Settle([&] { return note.comp == 2 && holder.comp + holder.error > 0; }));
  auto tpl = std::dynamic_pointer_cast<engine::ObjectTemplate>(holder.asset);
  ASSERT_NE(tpl, nullptr);
  engine::GameObject* instance = tpl->Instantiate();
  ASSERT_NE(instance, nullptr);
  // The component comes from the template's own data; the test adds none in code.
  ASSERT_NE(instance->GetComponent<DestroyAutoUnload>(), nullptr);
  instance->SetActive(true);  // delivered inactive; whoever shows a panel activates it
  engine::Object::Destroy(instance);
  Engine().Step();
  EXPECT_EQ(Loader::instance()->assetMap.at("note")->refCount, 1);
}

TEST_F(LoaderTest, LocalTexturesComeThroughFileAddresses) {
  WriteBytes(root_ / "pictures/p.png", Picture(3, 5, {0, 255, 0, 255}));
  std::shared_ptr<engine::Texture2D> picture;
  bool called = false;
  // A picture that cannot be read is delivered as null, so the separate flag is needed to tell a
  // failed load from one still running.
  Loader::LoadLocalTexture((root_ / "pictures/p.png").string(), [&](auto t) {
    called = true;
    picture = std::move(t);
  });
  ASSERT_TRUE(Settle([&] { return called; }));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width(), 3);

  called = false;
  engine::LogCapture log;
  Loader::LoadLocalTexture((root_ / "pictures/none.png").string(), [&](auto t) {
    called = true;
    picture = std::move(t);
  });
  ASSERT_TRUE(Settle([&] { return called; }));
  EXPECT_EQ(picture, nullptr);
  // One failed picture logs exactly one entry, and the next line checks that it is an error.
  EXPECT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
}

// Adds a server on the folder web to the bundles of LoaderTest. The engine has to go before the
// server, so TearDown resets both in that order before the base class cleans up.
class LoaderWebTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    WriteBytes(root_ / "web/pic.png", Picture(6, 4, {0, 0, 255, 255}));
    server_ = std::make_unique<testkit::FaultServer>(root_ / "web");
  }
  void TearDown() override {
    engine_.reset();  // aborts transfers still running
    server_.reset();
    LoaderTest::TearDown();
  }
  std::unique_ptr<testkit::FaultServer> server_;
};

TEST_F(LoaderWebTest, WebSpritesCoverTheWholePictureAndWebTexturesComeUnchanged) {
  Calls sprite, texture;
  const std::string url = server_->Url("/pic.png");
  Loader::LoadAsset(url, sprite.Comp(), sprite.Error(), &engine::Sprite::StaticClass());
  ASSERT_TRUE(Settle([&] { return sprite.comp + sprite.error > 0; }));
  auto s = std::dynamic_pointer_cast<engine::Sprite>(sprite.asset);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rect().width, 6);
  // The pivot is in pixels and lies in the middle of the picture: 6 by 4 gives 3 and 2.
  EXPECT_EQ(s->pivot().x, 3);
  EXPECT_EQ(s->pivot().y, 2);
  // The record is kept under the address. Releasing it first makes the texture request below start
  // anew and not meet the record made for the sprite.
  Loader::UnLoadAssetWithName(url);
  // A web picture has no bundle behind it, and its record is gone without another frame.
  EXPECT_TRUE(Loader::instance()->assetMap.empty());

  Loader::LoadAsset(url, texture.Comp(), texture.Error(), &engine::Texture2D::StaticClass());
  ASSERT_TRUE(Settle([&] { return texture.comp + texture.error > 0; }));
  auto t = std::dynamic_pointer_cast<engine::Texture2D>(texture.asset);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->height(), 4);
}

TEST_F(LoaderWebTest, AnErrorStatusIsLoggedFailsAndIsRetried) {
  // The rule is good for one request, so the second load of the same address gets the real
  // picture.
  server_->SetRules(R"([{"match": "/pic.png", "status": 404, "times": 1}])");
  const std::string url = server_->Url("/pic.png");
  Calls first;
  engine::LogCapture log;
  Loader::LoadAsset(url, first.Comp(), first.Error(), &engine::Sprite::StaticClass());
  ASSERT_TRUE(Settle([&] { return first.comp + first.error > 0; }));
  EXPECT_EQ(first.error, 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "404"));
  Calls again;
  Loader::LoadAsset(url, again.Comp(), again.Error(), &engine::Sprite::StaticClass());
  ASSERT_TRUE(Settle([&] { return again.comp + again.error > 0; }));
  EXPECT_EQ(again.comp, 1);
}

TEST_F(LoaderWebTest, AReleasedRequestToAServerThatNeverAnswersCallsNothing) {
  server_->SetRules(R"([{"match": "/pic.png", "head_delay": 60}])");
  const std::string url = server_->Url("/pic.png");
  Calls calls;
  Loader::LoadAsset(url, calls.Comp(), calls.Error(), &engine::Texture2D::StaticClass());
  // The condition is never true, so this runs frames for 0.3 s of real time to get the request
  // under way. The false it returns is expected and ignored.
  StepUntilReal(Engine(), [] { return false; }, 0.3);
  Loader::UnLoadAssetWithName(url);
  EXPECT_TRUE(Loader::instance()->assetMap.empty());
  // The singletons are destroyed while the request is still open; the frames after it must neither
  // fail nor call back.
  SingtonMng::Destroy();  // a restart while the transfer hangs
  Engine().Step(2);
  EXPECT_EQ(calls.comp + calls.error, 0);
}

// Built on ContentFixture directly, without the bundles of LoaderTest, so each test writes the
// files it reads.
class LoaderBlockingTest : public ContentFixture {};

TEST_F(LoaderBlockingTest, TextAndBytesFromFilesAndAddresses) {
  testkit::WriteFile(root_ / "t.txt", "héllo");
  EXPECT_EQ(Loader::BlockLoadText((root_ / "t.txt").string()), "héllo");
  EXPECT_EQ(Loader::BlockLoadText((root_ / "missing.txt").string()), std::nullopt);
  EXPECT_EQ(Loader::BlockLoadText("file://" + (root_ / "t.txt").string()), "héllo");
  // Five letters but six bytes, because é takes two bytes in UTF-8.
  EXPECT_EQ(Loader::BlockLoadBytes((root_ / "t.txt").string())->size(), 6u);
  EXPECT_THROW(Loader::BlockLoadBytes((root_ / "missing.bin").string()), std::runtime_error);
  engine::LogCapture log;
  EXPECT_EQ(Loader::BlockLoadBytes("file://" + (root_ / "missing.bin").string()), std::nullopt);
  EXPECT_EQ(Loader::BlockLoadText("file://" + (root_ / "missing.bin").string()), std::nullopt);
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 2);
}

TEST_F(LoaderBlockingTest, PicturesFromFilesAndAddresses) {
  WriteBytes(root_ / "p.png", Picture(2, 3, {1, 2, 3, 255}));
  testkit::WriteFile(root_ / "bad.png", "not a picture");
  engine::LogCapture log;
  auto p = Loader::BlockLoadTexture((root_ / "p.png").string());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->height(), 3);
  EXPECT_NE(Loader::BlockLoadTexture("file://" + (root_ / "p.png").string()), nullptr);
  // A file that exists but is no picture gives null, the same as a missing one.
  EXPECT_EQ(Loader::BlockLoadTexture((root_ / "bad.png").string()), nullptr);
  EXPECT_EQ(Loader::BlockLoadTexture((root_ / "none.png").string()), nullptr);
  EXPECT_EQ(Loader::BlockLoadTexture("file://" + (root_ / "none.png").string()), nullptr);
  EXPECT_TRUE(log.Entries().empty());  // picture failures are silent
}

TEST_F(LoaderBlockingTest, SingleAssetBundlesPreferTheUpdateFolderAndAreClosedAfterwards) {
  // Writes a bundle of the same name into either folder with a different text, so the text read
  // back tells which copy was opened.
  auto bundle = [&](const fs::path& folder, const std::string& text) {
    BundleSources s{"motd", {Source("motd.txt", text)}, {}};
    std::string error;
    ASSERT_FALSE(BuildBundle(s, folder, &error).empty()) << error;
  };
  bundle(packageFolder(), "package");
  EXPECT_EQ(Loader::BlockLoadAsset<engine::TextAsset>("motd")->text(), "package");
  bundle(updateFolder(), "update");
  EXPECT_EQ(Loader::BlockLoadAsset<engine::TextAsset>("motd")->text(), "update");
  // A blocking read closes its bundle before returning, while the asset it returned stays usable.
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
  EXPECT_EQ(Loader::BlockLoadAsset<engine::Texture2D>("motd"), nullptr);  // no such asset of that type
  EXPECT_EQ(Loader::BlockLoadAsset<engine::TextAsset>("absent"), nullptr);

  // A damaged update copy falls back to the package's.
  testkit::WriteFile(updateFolder() / Hex("motd"), "RDBUNDLE damaged");
  EXPECT_EQ(Loader::BlockLoadAsset<engine::TextAsset>("motd")->text(), "package");

  const fs::path path = packageFolder() / Hex("motd");
  EXPECT_EQ(Loader::BlockLoadAssetWithPath<engine::TextAsset>(path.string(), "motd")->text(), "package");
  // A path without a file gives null, just like an unknown name.
  EXPECT_EQ(Loader::BlockLoadAssetWithPath<engine::TextAsset>((root_ / "nope.ab").string(), "motd"), nullptr);
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());

  // After the blocking read the bundle manager opens the same file again.
  InstallManifest();
  Engine();
  bool loaded = false;
  // The failure callback does nothing, so a failed load shows up as the wait below running out of
  // time.
  AssetBundleManager::instance()->LoadAB("motd.ab", [&](auto r) { loaded = r->ab != nullptr; }, [] {});
  ASSERT_TRUE(StepUntilReal(Engine(), [&] { return loaded; }));
}

}  // namespace
}  // namespace redoubt::testing
