// TImage on real bundles through the loader: loads by name, late answers, deferred sizing,
// translation and failures.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/Canvas.h"
#include "resources/AssetBundleManager.h"
#include "resources/QuobeALG.h"
#include "tests/resources/ContentFixture.h"
#include "ui/widgets/TImage.h"
#include "startup/HostClasses.h"

namespace redoubt::testing {
namespace {

// Drives a TImage through sprite loads from a bundle built for each test. SetUp builds the
// bundles, installs the manifest, initialises AtlasRelative, and only then starts the engine and
// puts one TImage under a canvas. The tests set sprite names and step frames through Settle until
// a condition holds, because sprites arrive some frames after the request. They judge the outcome
// by the loaded counter, which the image's callback raises, and by IconsHeld, which tells whether
// the bundle manager still keeps the icons bundle.
class TImageTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    // The sprite sizes matter to the sizing test: icon_a and icon_b are 8 by 8, while wide is 20
    // by 5, a ratio of 4 to 1.
    Build("icons", {SourceBytes("icons/icons_tex.png", Picture(32, 32, {255, 0, 0, 255})),
                    Source("icons/icons.spriteatlas", R"({"texture":"icons_tex","sprites":[)"
                                                      R"({"name":"icon_a","rect":[0,0,8,8]},)"
                                                      R"({"name":"icon_b","rect":[8,0,8,8]},)"
                                                      R"({"name":"wide","rect":[0,8,20,5]}]})")});
    // The two lists are matched by index, so each of the three sprite names points to the icons
    // atlas.
    Build("atlas_relative", {Source("atlas_relative/atlas_relative.asset",
                                    R"({"class":"AtlasRelative","values":{"sprites":["icon_a","icon_b","wide"],)"
                                    R"("atlasName":["icons","icons","icons"]}})")});
    InstallManifest();
    AtlasRelative::Init();
    InstallClassLists();
    Engine();
    root = engine::GameObject::Create("UIRoot", true);
    root->AddComponent<engine::Canvas>();
    GameObject* go = engine::GameObject::Create("icon", true);
    go->transform()->SetParent(root->transform(), false);
    image = go->AddComponent<TImage>();
    image->SetOnSpriteLoaded([this] { ++loaded; });
  }
  void TearDown() override {
    // The translation function is static, so one left set here would carry over into the next
    // test.
    TImage::getValueFunc = nullptr;
    ContentFixture::TearDown();
  }
  // An ASSERT leaves only the function it stands in: a failed build is reported with its error
  // text, but SetUp carries on.
  void Build(const std::string& name, std::vector<fs::path> files) {
    std::string error;
    ASSERT_FALSE(BuildBundle({name, std::move(files), {}}, packageFolder(), &error).empty()) << error;
  }
  bool Settle(const std::function<bool()>& done) { return StepUntilReal(Engine(), done); }
  bool IconsHeld() {
    // The map is keyed by file name, which is the hex-encoded bundle name plus the extension, not
    // the plain name.
    return AssetBundleManager::instance()->abMap.count(QuobeALG::EncodeHexString("icons") + ".ab") > 0;
  }

  using GameObject = engine::GameObject;
  GameObject* root = nullptr;
  TImage* image = nullptr;
  int loaded = 0;
};

}  // namespace

TEST_F(TImageTest, ShowsTheSpriteOnceItArrives) {
  image->SetSpriteName("icon_a");
  EXPECT_FALSE(image->enabled()) << "hidden until the sprite arrives";
  EXPECT_TRUE(image->isDynamic);
  Engine().Step();
  EXPECT_EQ(image->mesh().currentVertCount(), 0) << "dynamic without a sprite draws nothing";
  ASSERT_TRUE(Settle([&] { return loaded == 1; }));
  ASSERT_NE(image->sprite(), nullptr);
  EXPECT_EQ(image->sprite()->name(), "icon_a");
  EXPECT_TRUE(image->enabled());
  Engine().Step();
  // One plain sprite is a single quad, hence four vertices.
  EXPECT_EQ(image->mesh().currentVertCount(), 4);

  image->SetSpriteName("icon_a");  // the same name: nothing
  EXPECT_EQ(loaded, 1);

  // An empty name hides the image and releases the asset.
  image->SetSpriteName("");
  EXPECT_FALSE(image->enabled());
  EXPECT_EQ(image->curUsing, "");
  // Hiding takes effect at once, but the bundle is given up over later frames, so this has to
  // wait.
  ASSERT_TRUE(Settle([&] { return !IconsHeld(); }));
}

TEST_F(TImageTest, OnlyTheLastRequestedSpriteIsShown) {
  image->SetSpriteName("icon_a");
  image->SetSpriteName("icon_b");
  ASSERT_TRUE(Settle([&] { return loaded >= 1; }));
  // The extra frames give a late answer for icon_a time to show up; it would raise loaded to 2 or
  // replace icon_b.
  for (int i = 0; i < 10; ++i) Engine().Step();
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(image->sprite()->name(), "icon_b");

  // A cleared name also wins over a load still on its way (kept going by another image's request).
  GameObject* other = GameObject::Create("other", true);
  other->transform()->SetParent(root->transform(), false);
  auto* second = other->AddComponent<TImage>();
  second->SetSpriteName("icon_a");
  image->SetSpriteName("icon_a");
  image->SetSpriteName("");
  // The second image getting its sprite proves that icon_a did arrive, so the checks below do not
  // pass merely because the load was still pending.
  ASSERT_TRUE(Settle([&] { return second->sprite() != nullptr; }));
  for (int i = 0; i < 5; ++i) Engine().Step();
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(image->sprite()->name(), "icon_b") << "no late icon_a";
  EXPECT_FALSE(image->enabled());
}

TEST_F(TImageTest, SizingAskedWhileHiddenIsAppliedAfterEveryLoad) {
  image->SetSpriteName("wide");
  image->SetRatioSize(100, 100);  // hidden: remembered
  EXPECT_TRUE(image->checkRatioSize);
  ASSERT_TRUE(Settle([&] { return loaded == 1; }));
  // The sprite is scaled by the smaller of the two factors: 100/20 = 5 and 100/5 = 20, so 5 gives
  // 100 by 25.
  EXPECT_EQ(image->rectTransform()->rect().size(), (engine::Vector2{100, 25}));

  image->SetSpriteName("icon_a");  // the request stays and is applied to the new sprite
  ASSERT_TRUE(Settle([&] { return loaded == 2; }));
  // A square sprite fills the square box: 8 by 8 times 12.5 is 100 by 100.
  EXPECT_EQ(image->rectTransform()->rect().size(), (engine::Vector2{100, 100}));

  image->SetPivot();
  EXPECT_EQ(image->rectTransform()->pivot(), (engine::Vector2{0.5f, 0.5f}));
  image->SetNativeSize();
  EXPECT_EQ(image->rectTransform()->rect().size(), (engine::Vector2{8, 8}));
  // Enabled and without a sprite: the ratio size is the box itself.
  image->Image::SetSprite(nullptr);
  // With no sprite there is no ratio to keep, and as the image is enabled the size is applied
  // right away.
  image->SetRatioSize(30, 40);
  EXPECT_EQ(image->rectTransform()->rect().size(), (engine::Vector2{30, 40}));
}

TEST_F(TImageTest, TranslatedNamesAndMissingSprites) {
  // Unknown keys come back unchanged, so no_such_sprite below reaches the loader under its own
  // name.
  TImage::getValueFunc = [](const std::string& key) { return key == "flag" ? std::string("icon_b") : key; };
  image->isUseMultiLanguage = true;
  image->SetSpriteName("flag");
  // The name is translated inside SetSpriteName, before anything has loaded, so the flag above
  // must be set first.
  EXPECT_EQ(image->spriteName(), "icon_b");
  ASSERT_TRUE(Settle([&] { return loaded == 1; }));
  EXPECT_EQ(image->sprite()->name(), "icon_b");

  engine::LogCapture log;
  image->SetSpriteName("no_such_sprite");
  // Waits for the log line because a failed load does not run the loaded callback; the counter
  // stays at 1 from icon_b.
  ASSERT_TRUE(Settle([&] { return log.Contains(engine::LogLevel::Error, "Could not find the sprite no_such_sprite"); }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "!!!!"));
  EXPECT_FALSE(image->enabled());
  EXPECT_EQ(image->curUsing, "");
  EXPECT_EQ(loaded, 1);
}

TEST_F(TImageTest, ADestroyedImageReleasesItsSprite) {
  image->SetSpriteName("icon_a");
  ASSERT_TRUE(Settle([&] { return loaded == 1; }));
  EXPECT_TRUE(IconsHeld());
  engine::Object::Destroy(image->gameObject());
  ASSERT_TRUE(Settle([&] { return !IconsHeld(); }));
}

}  // namespace redoubt::testing
