// Asset bundles: the file format, its checks against damage, synchronous and asynchronous loads.
#include <gtest/gtest.h>

#include <zlib.h>

#include <thread>

#include "engine/ClassList.h"
#include "engine/AssetBundle.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/ObjectTemplate.h"
#include "engine/SerializedAsset.h"
#include "engine/Sprite.h"
#include "engine/SpriteAtlas.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"
#include "tests/testkit/TestKit.h"

namespace {

using namespace engine;

// Stands in for a game's own data class: one plain list and one reference to another asset. The
// "palette" entry names it by class, and its "values" keys match the names declared below.
class Palette : public SerializedAsset {
  REDOUBT_CLASS(Palette, SerializedAsset)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::colors>("colors");
    d.template field<&Self::swatch>("swatch");
  }
  std::vector<Color> colors;
  std::shared_ptr<Texture2D> swatch;
};

// A component with a single asset reference, used to check that a template's components get their
// assets. One test also uses it merely as a component that can start a task.
class Marker : public Component {
  REDOUBT_CLASS(Marker, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::icon>("icon");
  }
  std::shared_ptr<Sprite> icon;
};

// Encodes a filled w by h picture as PNG. Pixel (0, 0) gets a colour of its own, so a test reading
// that pixel can tell decoded content from plain fill, and a flipped picture from an upright one.
Bytes Picture(int w, int h, Color32 fill) {
  Texture2D t(w, h);
  t.Fill(fill);
  t.SetPixel32(0, 0, {1, 2, 3, 255});
  return t.EncodeToPNG();
}

// A bundle of every kind, the way the content tools make one.
BundleWriter FullWriter(bool reversed = false) {
  BundleWriter w("ui.ab");
  // The additions are collected as closures so that their order can be turned round before any of
  // them runs. They refer to the local w, so they must run before the function returns.
  std::vector<std::function<void()>> adds;
  adds.push_back([&] { w.Add("page", AssetKind::Texture, Picture(32, 16, {200, 100, 50, 255})); });
  // 2000 letters plus "end" make 2003 bytes, the size the loading test expects.
  adds.push_back([&] { w.Add("readme", AssetKind::Text, ToBytes(std::string(2000, 'x') + "end")); });
  adds.push_back([&] {
    w.Add("button", AssetKind::Sprite, ToBytes(R"({"texture":"page","rect":[0,0,16,8],"pivot":[8,4],"border":[1,2,3,4]})"));
  });
  adds.push_back([&] {
    // The name "a" occurs twice on purpose, at x 0 and at x 16, to pin down which one a lookup
    // returns. Both still count as sprites, so the atlas has three.
    w.Add("icons", AssetKind::SpriteAtlas,
          ToBytes(R"({"tag":"icons","texture":"page","sprites":[{"name":"a","rect":[0,0,8,8]},{"name":"b","rect":[8,0,8,8]},{"name":"a","rect":[16,0,8,8]}]})"));
  });
  adds.push_back([&] {
    w.Add("glow", AssetKind::Material,
          ToBytes(R"({"shader":"UI/Glow","keywords":["GLOW_ON"],"properties":{"_Strength":{"float":2},"_Tint":{"color":[1,0,0,1]},"_MainTex":{"texture":"page"}}})"));
  });
  adds.push_back([&] { w.Add("glowshader", AssetKind::Shader, ToBytes(R"({"name":"UI/Glow"})")); });
  // The first colour gives three components and the second gives four, so both lengths pass
  // through the reader.
  adds.push_back([&] { w.Add("palette", AssetKind::Serialized, ToBytes(R"({"class":"Palette","values":{"colors":[[1,0,0],[0,1,0,0.5]],"swatch":{"asset":"page"}}})")); });
  adds.push_back([&] {
    // Loading this entry follows a chain of references by name: panel needs button, and button
    // needs page.
    w.Add("panel", AssetKind::Template,
          ToBytes(R"({"format":"redoubt-template","version":1,"root":{"name":"Panel","components":[{"class":"Marker","values":{"icon":{"asset":"button"}}}]}})"));
  });
  adds.push_back([&] {
    w.AddScene("scenes/battle", ToBytes(R"({"format":"redoubt-scene","version":1,"roots":[{"name":"Field"},{"name":"Sky"}]})"));
  });
  // Most tests never open "common.ab". A dependency that is not loaded does not stop this bundle
  // from opening.
  w.AddDependency("common.ab");
  if (reversed) std::reverse(adds.begin(), adds.end());
  for (auto& add : adds) add();
  return w;
}

class BundleTest : public ::testing::Test {
 protected:
  // The data refers to these classes by the strings "Palette" and "Marker", so they are installed
  // before a test loads anything.
  void SetUp() override { InstallClasses<Palette, Marker>(); }
  // An open bundle's name is taken for the whole process. One left open here would make the next
  // test's "ui.ab" be refused.
  void TearDown() override { AssetBundle::UnloadAllAssetBundles(false); }

  // Returns the path even when writing fails. It uses EXPECT because gtest's ASSERT macros need a
  // function returning void; a caller then sees the failed load as a second failure.
  std::filesystem::path Write(const BundleWriter& w, const std::string& name = "ui.ab") {
    std::string error;
    EXPECT_TRUE(w.WriteFile(dir_ / name, &error)) << error;
    return dir_ / name;
  }

  testkit::TempDir dir_;
};

TEST_F(BundleTest, EveryKindOfAssetLoadsFromAWrittenBundle) {
  std::string error;
  auto bundle = AssetBundle::LoadFromFile(Write(FullWriter()), &error);
  ASSERT_TRUE(bundle) << error;
  EXPECT_EQ(bundle->bundleName(), "ui.ab");
  EXPECT_EQ(bundle->dependencies(), (std::vector<std::string>{"common.ab"}));
  // The names come back sorted, not in the order they were added, and the scene is missing from
  // them because scenes are listed apart.
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"button", "glow", "glowshader", "icons", "page", "palette", "panel", "readme"}));
  EXPECT_EQ(bundle->GetAllScenePaths(), (std::vector<std::string>{"scenes/battle"}));
  EXPECT_TRUE(bundle->isStreamedSceneAssetBundle());

  // This pointer is held to the end of the test. The comparisons further down rely on it: sprites,
  // material and palette must all refer to this very object rather than to a second decoded copy.
  auto page = bundle->LoadAsset<Texture2D>("page");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->width(), 32);
  EXPECT_EQ(page->GetPixel32(0, 0), (Color32{1, 2, 3, 255}));
  EXPECT_EQ(bundle->LoadAsset<Texture2D>("PAGE"), page);  // names ignore case; one object while held

  EXPECT_EQ(bundle->LoadAsset<TextAsset>("readme")->text().size(), 2003u);

  auto button = bundle->LoadAsset<Sprite>("button");
  ASSERT_TRUE(button);
  EXPECT_EQ(button->texture(), page);
  EXPECT_EQ(button->rect(), (Rect{0, 0, 16, 8}));
  EXPECT_EQ(button->pivot(), (Vector2{8, 4}));
  EXPECT_EQ(button->border(), (Vector4{1, 2, 3, 4}));

  auto whole = bundle->LoadAsset<Sprite>("page");  // a picture asked for as a sprite
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->texture(), page);
  // A picture loaded as a sprite gets its pivot in the middle: 32 by 16 pixels gives (16, 8).
  EXPECT_EQ(whole->pivot(), (Vector2{16, 8}));

  auto icons = bundle->LoadAsset<SpriteAtlas>("icons");
  ASSERT_TRUE(icons);
  EXPECT_EQ(icons->spriteCount(), 3);
  EXPECT_EQ(icons->GetSprite("a")->rect().x, 0.0f);  // the first of a name wins
  EXPECT_FALSE(icons->GetSprite("c"));

  auto glow = bundle->LoadAsset<Material>("glow");
  ASSERT_TRUE(glow);
  EXPECT_EQ(glow->shaderName(), "UI/Glow");
  EXPECT_TRUE(glow->IsKeywordEnabled("GLOW_ON"));
  EXPECT_FLOAT_EQ(glow->GetFloat("_Strength"), 2.0f);
  EXPECT_EQ(glow->GetColor("_Tint"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(glow->GetTexture("_MainTex"), page);
  ASSERT_TRUE(bundle->LoadAsset<Shader>("glowshader"));
  // Find goes by the name inside the shader's data, "UI/Glow", and not by the asset name
  // "glowshader".
  EXPECT_EQ(Shader::Find("UI/Glow"), bundle->LoadAsset<Shader>("glowshader"));

  auto palette = bundle->LoadAsset<Palette>("palette");
  ASSERT_TRUE(palette);
  ASSERT_EQ(palette->colors.size(), 2u);
  EXPECT_EQ(palette->colors[1], (Color{0, 1, 0, 0.5f}));
  EXPECT_EQ(palette->swatch, page);
  // Asking by the base class also finds an asset of a derived class.
  EXPECT_TRUE(bundle->LoadAsset("palette", SerializedAsset::StaticClass()));

  // The loads above work without an engine. It is made here, ahead of the step that creates a
  // GameObject.
  testkit::TestEngine engine;
  auto panel = bundle->LoadAsset<ObjectTemplate>("panel");
  ASSERT_TRUE(panel);
  // Asking for a GameObject gives the template itself, not an instance of it; making one is left
  // to Instantiate.
  EXPECT_EQ(bundle->LoadAsset("panel", GameObject::StaticClass()), panel);
  GameObject* go = panel->Instantiate();
  ASSERT_TRUE(go);
  EXPECT_EQ(go->GetComponent<Marker>()->icon, button);
}

TEST_F(BundleTest, AskingForTheWrongTypeOrAMissingNameGivesAnError) {
  auto bundle = AssetBundle::LoadFromFile(Write(FullWriter()));
  ASSERT_TRUE(bundle);
  std::string error;
  // The name exists but its kind does not fit. The message is the same as for a name that is
  // absent, and it states the type asked for.
  EXPECT_FALSE(bundle->LoadAsset("readme", Texture2D::StaticClass(), &error));
  EXPECT_EQ(error, "bundle 'ui.ab' has no asset 'readme' of type Texture2D");
  EXPECT_FALSE(bundle->LoadAsset("nothing", Object::StaticClass(), &error));
  EXPECT_FALSE(bundle->LoadAsset("scenes/battle", Object::StaticClass(), &error));  // scenes are no assets
  // Sprites cut from the page do not count as textures, so the page is the single match.
  EXPECT_EQ(bundle->LoadAllAssets(Texture2D::StaticClass()).size(), 1u);
}

TEST_F(BundleTest, TheSameAssetsAlwaysGiveTheSameBytes) {
  Bytes a = FullWriter(false).Build();
  Bytes b = FullWriter(true).Build();
  // Build reports failure by returning no bytes. Without this check two failed builds would
  // compare as equal.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  BundleWriter twice("x.ab");
  twice.Add("a", AssetKind::Text, ToBytes("1"));
  // Add accepts the repeated name, even with other content; the clash is reported when the bundle
  // is built.
  twice.Add("a", AssetKind::Text, ToBytes("2"));
  std::string error;
  EXPECT_TRUE(twice.Build(&error).empty());
  EXPECT_EQ(error, "asset 'a' (text) is added twice");
}

TEST_F(BundleTest, EveryTruncationAndEveryFlippedBitIsRefused) {
  Bytes image = FullWriter().Build();
  std::string error;
  ASSERT_TRUE(AssetBundle::LoadFromMemory(image, &error)) << error;
  // The intact image must load first, so that later refusals can be put down to the damage. It is
  // then unloaded to free the name "ui.ab", which would otherwise be a reason of its own for
  // refusal.
  AssetBundle::UnloadAllAssetBundles(false);
  // Starts with an empty image and stops one byte short of the whole.
  for (size_t n = 0; n < image.size(); ++n) {
    Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
    // Cleared on each pass so that the previous message cannot satisfy the check below.
    error.clear();
    ASSERT_FALSE(AssetBundle::LoadFromMemory(cut, &error)) << "prefix of " << n << " bytes";
    ASSERT_FALSE(error.empty());
  }
  // Looks at the last prefix, the one lacking a single byte. A result of 0 from rfind with
  // position 0 means that the text starts with the given words.
  EXPECT_EQ(error.rfind("truncated bundle", 0), 0u) << error;
  // A flip in the header or table refuses the file; one in an asset's bytes refuses that asset.
  size_t refusedAtOpen = 0;
  for (size_t i = 0; i < image.size(); ++i) {
    Bytes flipped = image;
    // One bit is flipped per byte, and its position moves along with the index: bit 0 in byte 0,
    // bit 7 in byte 7, bit 0 again in byte 8. Any eight neighbouring bytes thus cover all bit
    // positions.
    flipped[i] ^= static_cast<uint8_t>(1u << (i % 8));
    error.clear();
    // Verify has to refuse every flip, including those in asset data, which opening a bundle
    // leaves to the later load of that asset.
    EXPECT_FALSE(bundle_format::Verify(flipped, &error)) << "bit flipped in byte " << i;
    auto bundle = AssetBundle::LoadFromMemory(flipped, &error);
    if (!bundle) {
      ASSERT_FALSE(error.empty());
      ++refusedAtOpen;
      continue;
    }
    // Assets that refer to the damaged one fail with it; at least one names the damage.
    int mismatches = 0;
    std::vector<std::string> errors;
    // The comma runs the append first, so back() is the new string. Its address is used only
    // during that one load, so the vector may move its strings on the next append.
    for (auto& name : bundle->GetAllAssetNames()) errors.emplace_back(), bundle->LoadAsset(name, Object::StaticClass(), &errors.back());
    for (auto& path : bundle->GetAllScenePaths()) errors.emplace_back(), bundle->LoadScene(path, &errors.back());
    // The comparison is done before the addition, so each error text adds 0 or 1.
    for (auto& e : errors) mismatches += e.find("damaged bundle (checksum mismatch in '") != std::string::npos;
    EXPECT_GE(mismatches, 1) << "bit flipped in byte " << i << " went unnoticed";
    // Frees the name and destroys what was loaded, so the next flipped image starts with nothing
    // carried over.
    bundle->Unload(true);
  }
  // Together these two limits show that both paths were taken: some flips were refused on opening,
  // others only when an asset was read.
  EXPECT_GT(refusedAtOpen, 0u);
  EXPECT_LT(refusedAtOpen, image.size());
  Bytes longer = image;
  // The size must match exactly; even one zero byte after the end is refused.
  longer.push_back(0);
  EXPECT_FALSE(AssetBundle::LoadFromMemory(longer, &error));
  EXPECT_EQ(error, "damaged bundle (1 unexpected trailing bytes)");
}

TEST_F(BundleTest, ForeignFilesAndOtherVersionsAreRefusedClearly) {
  std::string error;
  // A valid PNG under a bundle's file name: the content decides, not the extension.
  testkit::WriteFile(dir_ / "picture.ab", ToText(Picture(4, 4, {})));
  EXPECT_FALSE(AssetBundle::LoadFromFile(dir_ / "picture.ab", &error));
  EXPECT_EQ(error, (dir_ / "picture.ab").string() + ": not an asset bundle (bad signature)");

  EXPECT_FALSE(AssetBundle::LoadFromFile(dir_ / "missing.ab", &error));
  // Only the file name is looked for, so the wording of the rest of the message is left open.
  EXPECT_NE(error.find("missing.ab"), std::string::npos);

  // A well-formed header of a later version: refused for the version, not as damage.
  Bytes image = FullWriter().Build();
  // Byte 8 belongs to the version field. Changing it alone breaks the header's checksum, which is
  // tested before the version, so the first refusal speaks of damage.
  image[8] = 2;
  EXPECT_FALSE(AssetBundle::LoadFromMemory(image, &error));
  EXPECT_EQ(error, "damaged bundle (header checksum mismatch)");
  // The checksum covers the first 32 bytes, the changed version among them, and is stored right
  // behind them.
  auto crc = static_cast<uint32_t>(crc32(0L, image.data(), 32));
  // Written lowest byte first: shifts of 0, 8, 16 and 24 fill bytes 32 to 35.
  for (int i = 0; i < 4; ++i) image[32 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
  EXPECT_FALSE(AssetBundle::LoadFromMemory(image, &error));
  EXPECT_EQ(error, "unsupported bundle version 2 (this engine reads version 1)");
}

TEST_F(BundleTest, AFileCutShortWhileOpenFailsItsReadsCleanly) {
  auto path = Write(FullWriter());
  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(bundle);
  // The file shrinks after the bundle was opened, so its table has already been accepted. The
  // failure can show only when the asset's own bytes are fetched.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
  std::string error;
  EXPECT_FALSE(bundle->LoadAsset("readme", Object::StaticClass(), &error));  // stored near the end
  EXPECT_NE(error.find("read failed"), std::string::npos) << error;
}

TEST_F(BundleTest, TheWriterTakesFilesByExtension) {
  // The capital extension checks that case is ignored when the kind is chosen.
  testkit::WriteFile(dir_ / "src/icon.PNG", ToText(Picture(4, 4, {})));
  testkit::WriteFile(dir_ / "src/notes.txt", "n");
  testkit::WriteFile(dir_ / "src/panel.prefab", R"({"format":"redoubt-template","version":1,"root":{"name":"P"}})");
  // No values are given at all, and the asset must still load as a Palette.
  testkit::WriteFile(dir_ / "src/cfg.asset", R"({"class":"Palette","values":{}})");
  testkit::WriteFile(dir_ / "src/readme.md", "?");
  BundleWriter w("files.ab");
  std::string error;
  for (const char* f : {"icon.PNG", "notes.txt", "panel.prefab", "cfg.asset"})
    EXPECT_TRUE(w.AddFile(dir_ / "src" / f, &error)) << error;
  // The third argument replaces the name taken from the file. Without it this second addition
  // would clash with "notes" when the bundle is built.
  EXPECT_TRUE(w.AddFile(dir_ / "src/notes.txt", &error, "renamed"));
  // This file exists, so the refusal is due to its extension. The next one has a known extension
  // but does not exist, which separates the two errors.
  EXPECT_FALSE(w.AddFile(dir_ / "src/readme.md", &error));
  EXPECT_NE(error.find("no asset kind for this file extension"), std::string::npos) << error;
  EXPECT_FALSE(w.AddFile(dir_ / "src/missing.txt", &error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
  auto bundle = AssetBundle::LoadFromFile(Write(w, "files.ab"), &error);
  ASSERT_TRUE(bundle) << error;
  // The two refused files left no entries behind, and the writer remained usable.
  EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"cfg", "icon", "notes", "panel", "renamed"}));
  EXPECT_TRUE(bundle->LoadAsset<Texture2D>("icon"));
  EXPECT_TRUE(bundle->LoadAsset<Palette>("cfg"));
  EXPECT_TRUE(bundle->LoadAsset<ObjectTemplate>("panel"));
}

TEST_F(BundleTest, ManyReadsOfOneAssetAtOnceShareOneObject) {
  testkit::TestEngine engine;
  auto bundle = AssetBundle::LoadFromFile(Write(FullWriter()));
  std::vector<std::shared_ptr<AssetBundleRequest>> reads;
  // Each pass starts two reads, 80 in all. Even positions hold "panel" or "button" in turn, and
  // odd positions hold "icons".
  for (int i = 0; i < 40; ++i) {
    reads.push_back(bundle->LoadAssetAsync(i % 2 ? "button" : "panel", Object::StaticClass()));
    reads.push_back(bundle->LoadAssetAsync("icons", SpriteAtlas::StaticClass()));
  }
  ASSERT_TRUE(engine.StepUntil([&] { return AsyncOperation::RunningCount() == 0; }, 10000));
  // The requests still hold their results, so these loads return the existing objects to compare
  // against.
  auto button = bundle->LoadAsset<Sprite>("button");
  auto panel = bundle->LoadAsset<ObjectTemplate>("panel");
  auto icons = bundle->LoadAsset<SpriteAtlas>("icons");
  for (size_t i = 0; i < reads.size(); ++i) {
    ASSERT_TRUE(reads[i]->asset()) << reads[i]->error();
    if (i % 2) EXPECT_EQ(reads[i]->asset(), icons);
    else EXPECT_EQ(reads[i]->asset(), (i / 2) % 2 ? std::shared_ptr<Object>(button) : std::shared_ptr<Object>(panel));
  }
  EXPECT_EQ(icons->GetSprite("b")->texture(), button->texture());  // one texture behind them all
}

TEST_F(BundleTest, OneBundleOfANameIsOpenAtATime) {
  auto path = Write(FullWriter());
  auto first = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(first);
  std::string error;
  EXPECT_FALSE(AssetBundle::LoadFromFile(path, &error));
  EXPECT_EQ(error, "another bundle named 'ui.ab' is already loaded");
  // Unloading frees the name at once, even though first still points to the bundle object.
  first->Unload(false);
  auto second = AssetBundle::LoadFromFile(path, &error);
  EXPECT_TRUE(second) << error;
  // A bundle without a single asset is valid.
  auto common = AssetBundle::LoadFromFile(Write(BundleWriter("common.ab"), "common.ab"));
  ASSERT_TRUE(common);
  // The list follows the order of opening; sorted by name, "common.ab" would come first.
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles(), (std::vector<std::shared_ptr<AssetBundle>>{second, common}));
  second.reset();  // the last holder letting go frees the name too
  EXPECT_TRUE(AssetBundle::LoadFromFile(path, &error)) << error;
}

// The update folder before the package: a missing or refused file passes to the next candidate.
TEST_F(BundleTest, TheFirstCandidateThatOpensIsTheBundle) {
  testkit::TestEngine engine;
  const auto good = Write(FullWriter());
  const auto damaged = dir_ / "damaged.ab";
  testkit::WriteFile(damaged, "RDBUNDLE but not really");
  const auto missing = dir_ / "missing" / "ui.ab";
  // Starts the request and steps the engine until it is done, so callers receive a finished
  // request, whether it succeeded or not.
  auto open = [&](std::vector<std::filesystem::path> files) {
    auto request = AssetBundle::LoadFromFirstFileAsync(std::move(files));
    EXPECT_TRUE(engine.StepUntil([&] { return request->isDone(); }, 10000));
    return request;
  };
  auto found = open({missing, damaged, good});
  ASSERT_TRUE(found->assetBundle()) << found->error();
  EXPECT_TRUE(found->assetBundle()->Contains("page"));
  found->assetBundle()->Unload(true);

  // When no candidate opens, the request finishes without a bundle, and its error starts with the
  // path of the damaged file, the last one tried.
  auto none = open({good.string() + ".gone", damaged});
  EXPECT_FALSE(none->assetBundle());
  EXPECT_EQ(none->error().rfind(damaged.string() + ": ", 0), 0u) << none->error();
}

TEST_F(BundleTest, UnloadWithOrWithoutTheLoadedAssets) {
  auto path = Write(FullWriter());
  auto bundle = AssetBundle::LoadFromFile(path);
  auto page = bundle->LoadAsset<Texture2D>("page");
  bundle->Unload(false);
  EXPECT_FALSE(page->IsDestroyed());
  std::string error;
  // The bundle object outlives its unloading and answers further loads with an error.
  EXPECT_FALSE(bundle->LoadAsset("page", Object::StaticClass(), &error));
  EXPECT_EQ(error, "bundle 'ui.ab' is unloaded");

  // The new bundle is opened before the assignment lets go of the old one, so this works only
  // because Unload has already freed the name.
  bundle = AssetBundle::LoadFromFile(path);
  auto page2 = bundle->LoadAsset<Texture2D>("page");
  Weak<Texture2D> weak(page2.get());
  EXPECT_NE(page2, page);  // a new open decodes afresh
  bundle->Unload(true);
  // page2 still holds the object, so its memory remains valid while it is marked destroyed. The
  // weak reference reacts to that mark and not to the number of holders.
  EXPECT_TRUE(page2->IsDestroyed());
  EXPECT_FALSE(weak);
  // Unload(true) reaches only assets of its own opening; this texture came from the earlier one.
  EXPECT_FALSE(page->IsDestroyed());
}

TEST_F(BundleTest, ReferencesResolveInLoadedDependencies) {
  BundleWriter common("common.ab");
  common.Add("shared", AssetKind::Texture, Picture(8, 8, {9, 9, 9, 255}));
  BundleWriter ui("ui.ab");
  ui.AddDependency("common.ab");
  // Gives neither rect nor pivot, and names a texture that exists only in the other bundle.
  ui.Add("chip", AssetKind::Sprite, ToBytes(R"({"texture":"shared"})"));
  auto uiBundle = AssetBundle::LoadFromFile(Write(ui, "ui.ab"));
  ASSERT_TRUE(uiBundle);
  std::string error;
  // The bundle opened without its dependency; the gap shows when an asset that needs it is loaded.
  EXPECT_FALSE(uiBundle->LoadAsset("chip", Sprite::StaticClass(), &error));
  EXPECT_NE(error.find("asset 'shared' (Texture2D) not found"), std::string::npos) << error;

  auto commonBundle = AssetBundle::LoadFromFile(Write(common, "common.ab"));
  // The same load now succeeds: references are looked up at each attempt, and the earlier failure
  // is not remembered.
  auto chip = uiBundle->LoadAsset<Sprite>("chip", &error);
  ASSERT_TRUE(chip) << error;
  EXPECT_EQ(chip->texture(), commonBundle->LoadAsset<Texture2D>("shared"));
}

TEST_F(BundleTest, AsynchronousLoadsCompleteOnTheFrameLoop) {
  testkit::TestEngine engine;
  auto request = AssetBundle::LoadFromFileAsync(Write(FullWriter()));
  // The test steps the engine itself, so its own thread is the frame loop's thread. The callback
  // must run there, whichever thread did the reading.
  auto frameLoop = std::this_thread::get_id();
  bool called = false;
  request->OnCompleted([&](AsyncOperation& op) {
    called = true;
    EXPECT_EQ(std::this_thread::get_id(), frameLoop);
    EXPECT_TRUE(op.isDone());
  });
  EXPECT_FALSE(request->isDone());  // never before a frame has polled it
  ASSERT_TRUE(engine.StepUntil([&] { return request->isDone(); }, 10000));
  EXPECT_TRUE(called);
  EXPECT_EQ(request->progress(), 1.0f);
  ASSERT_TRUE(request->assetBundle()) << request->error();
  auto bundle = request->assetBundle();

  auto read = bundle->LoadAssetAsync("page", Texture2D::StaticClass());
  ASSERT_TRUE(engine.StepUntil([&] { return read->isDone(); }, 10000));
  ASSERT_TRUE(read->asset()) << read->error();
  EXPECT_EQ(read->asset(), bundle->LoadAsset("page", Texture2D::StaticClass()));

  // An unknown name still gives a request, which finishes with an error instead of an asset.
  auto missing = bundle->LoadAssetAsync("nothing", Texture2D::StaticClass());
  ASSERT_TRUE(engine.StepUntil([&] { return missing->isDone(); }, 10000));
  EXPECT_FALSE(missing->asset());
  EXPECT_EQ(missing->error(), "bundle 'ui.ab' has no asset 'nothing' of type Texture2D");
}

TEST_F(BundleTest, OperationsCompleteWithoutAHolderAndLateCallbacksRunAtOnce) {
  testkit::TestEngine engine;
  std::shared_ptr<AssetBundle> opened;
  // The returned request is a temporary that is gone after this statement. The running operation
  // must keep itself alive until its callback has run.
  AssetBundle::LoadFromFileAsync(Write(FullWriter()))->OnCompleted([&](AsyncOperation& op) {
    opened = static_cast<AssetBundleCreateRequest&>(op).assetBundle();
  });
  ASSERT_TRUE(engine.StepUntil([&] { return opened != nullptr; }, 10000));
  auto read = opened->LoadAssetAsync("readme", TextAsset::StaticClass());
  read->WaitForCompletion();  // drives the operation without frames
  ASSERT_TRUE(read->isDone());
  int late = 0;
  // The operation is already done, so the callback runs inside this call and late is 1 without
  // another frame.
  read->OnCompleted([&](AsyncOperation&) { ++late; });
  EXPECT_EQ(late, 1);
  EXPECT_EQ(AsyncOperation::RunningCount(), 0u);
}

TEST_F(BundleTest, AFrameTaskAwaitsALoad) {
  testkit::TestEngine engine;
  auto path = Write(FullWriter());
  GameObject* host = GameObject::Create("host");
  auto* component = host->AddComponent<Marker>();
  std::shared_ptr<Sprite> got;
  std::string failure;
  // The lambda takes parameters and captures nothing, because it is itself a temporary that is
  // gone while the task is still suspended. Parameters are kept in the coroutine's frame; captures
  // would be lost with the lambda. The two references point to locals that outlive the stepping
  // below.
  component->StartTask([](std::filesystem::path file, std::shared_ptr<Sprite>& out, std::string& fail) -> FrameTask {
    auto open = AssetBundle::LoadFromFileAsync(file);
    co_await open->Wait();
    if (!open->assetBundle()) {
      fail = open->error();
      co_return;
    }
    auto read = open->assetBundle()->LoadAssetAsync("button", Sprite::StaticClass());
    co_await read->Wait();
    out = read->assetAs<Sprite>();
  }(path, got, failure));
  // Stops on either outcome, so a bundle that fails to open ends the wait early.
  ASSERT_TRUE(engine.StepUntil([&] { return got || !failure.empty(); }, 10000));
  EXPECT_EQ(failure, "");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->rect().width, 16.0f);
}

TEST_F(BundleTest, DamagedFilesAndAssetsFailAsynchronouslyToo) {
  testkit::TestEngine engine;
  Bytes image = FullWriter().Build();
  Bytes badTable = image;
  // The flipped byte lies just past the header, inside the table. The header's own checksum still
  // holds, so the table's must catch it.
  badTable[bundle_format::kHeaderSize + 3] ^= 0x40;
  auto open = AssetBundle::LoadFromMemoryAsync(badTable);
  ASSERT_TRUE(engine.StepUntil([&] { return open->isDone(); }, 10000));
  EXPECT_FALSE(open->assetBundle());
  // The asynchronous load puts "memory: " in front of the message; LoadFromMemory gives the bare
  // text.
  EXPECT_EQ(open->error(), "memory: damaged bundle (table checksum mismatch)");

  BundleToc toc;
  ASSERT_TRUE(bundle_format::Parse(image, toc, nullptr));
  auto page = std::find_if(toc.entries.begin(), toc.entries.end(), [](auto& e) { return e.name == "page"; });
  ASSERT_NE(page, toc.entries.end());
  // An entry's offset counts from dataStart. Adding half the stored size lands in the middle of
  // the page's bytes: with 100 stored bytes, the one at position 50.
  image[toc.dataStart + page->offset + page->storedSize / 2] ^= 0x08;
  // Opening succeeds because damage in an asset's bytes is found only when that asset is read.
  auto bundle = AssetBundle::LoadFromMemory(image);
  ASSERT_TRUE(bundle);
  auto read = bundle->LoadAssetAsync("page", Texture2D::StaticClass());
  ASSERT_TRUE(engine.StepUntil([&] { return read->isDone(); }, 10000));
  EXPECT_FALSE(read->asset());
  EXPECT_EQ(read->error(), "bundle 'ui.ab': damaged bundle (checksum mismatch in 'page')");
  EXPECT_TRUE(bundle->LoadAsset<TextAsset>("readme"));  // the others are intact
}

TEST_F(BundleTest, AReadInFlightWhenTheBundleIsUnloadedWithItsAssetsGivesNothing) {
  testkit::TestEngine engine;
  auto bundle = AssetBundle::LoadFromFile(Write(FullWriter()));
  auto read = bundle->LoadAssetAsync("panel", ObjectTemplate::StaticClass());
  // No frame has run since the read was started, so it cannot have completed yet.
  bundle->Unload(true);
  // The request must still finish, or whoever waits for it would wait for ever.
  ASSERT_TRUE(engine.StepUntil([&] { return read->isDone(); }, 10000));
  EXPECT_FALSE(read->asset());
  EXPECT_FALSE(read->error().empty());
}

TEST_F(BundleTest, ScenesInAnOpenBundleLoadByPath) {
  testkit::TestEngine engine;
  auto bundle = AssetBundle::LoadFromFile(Write(FullWriter()));
  SceneManager& scenes = engine.engine().scenes();
  // The scene is named by path alone and found in the open bundle. The call only schedules the
  // load; the objects appear with the next step, and unloading below follows the same pattern.
  scenes.LoadSceneAdditive("scenes/battle");
  EXPECT_FALSE(GameObject::Find("Field"));
  engine.Step();
  EXPECT_TRUE(GameObject::Find("Field"));
  EXPECT_TRUE(GameObject::Find("Sky"));
  EXPECT_TRUE(scenes.IsSceneLoaded("scenes/battle"));
  scenes.UnloadScene("scenes/battle");
  engine.Step();
  EXPECT_FALSE(GameObject::Find("Field"));
  EXPECT_FALSE(scenes.IsSceneLoaded("scenes/battle"));

  bundle->Unload(false);
  // Must exist before the call, since the error is logged during the call itself and no frame is
  // stepped afterwards.
  LogCapture log;
  scenes.LoadSceneAdditive("scenes/battle");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene 'scenes/battle' is not registered"));
}

}  // namespace
