// Pictures, sprites, atlases with late binding, materials and built-in resources.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>

#include "engine/ClassList.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/ObjectTemplate.h"
#include "engine/Resources.h"
#include "engine/SerializedAsset.h"
#include "engine/Sprite.h"
#include "engine/SpriteAtlas.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"
#include "engine/text/Font.h"
#include "tests/engine/text/TestFonts.h"
#include "tests/testkit/TestKit.h"

namespace {

using namespace engine;

// Red grows by 20 per column and green by 20 per row, so a flipped or shifted picture does not
// match. Keep sides at 13 or less: column 12 gives 240, while column 13 would give 260 and wrap to
// 4. Alpha falls by one per column, so losing it shows too.
std::shared_ptr<Texture2D> Gradient(int w, int h) {
  auto t = std::make_shared<Texture2D>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      t->SetPixel32(x, y, {static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 20), 128, static_cast<uint8_t>(255 - x)});
  return t;
}

// A PNG whose header claims a size; the checksum is right so only the size check can refuse it.
Bytes PngClaiming(uint32_t w, uint32_t h) {
  Bytes png = Gradient(2, 2)->EncodeToPNG();
  auto put = [&](size_t at, uint32_t v) {
    // PNG stores its numbers with the highest byte first, so the shifts run 24, 16, 8, 0.
    for (int i = 0; i < 4; ++i) png[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  put(16, w);  // IHDR data starts after signature (8), length (4) and type (4)
  put(20, h);
  // Comes after both sizes, because it covers them: 4 bytes of type and 13 of data make 17 from
  // offset 12, and the checksum follows at 12 + 17 = 29.
  put(29, static_cast<uint32_t>(crc32(0L, png.data() + 12, 17)));
  return png;
}

TEST(AssetTexture, PngKeepsEveryPixelAndTheBottomRowFirst) {
  auto original = Gradient(7, 5);
  Bytes png = original->EncodeToPNG();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  std::string error;
  auto decoded = Texture2D::Decode(png, &error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->width(), 7);
  EXPECT_EQ(decoded->height(), 5);
  EXPECT_EQ(decoded->pixels(), original->pixels());
  // The last column of the highest row: 6 * 20, 4 * 20 and 255 - 6. Checked as plain numbers, so
  // it does not depend on the original's own reading.
  EXPECT_EQ(decoded->GetPixel32(6, 4), (Color32{120, 80, 128, 249}));
}

TEST(AssetTexture, TheTopRowOfAPictureFileIsTheTextureHighestRow) {
  // Written by libpng directly, top row first as files store it: a red top row over blue.
  constexpr int w = 3, h = 4;
  // The encoder under test has no part in this picture; if it did, two flips could cancel out
  // unseen.
  uint8_t rows[h][w * 4];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rows[y][x * 4];
      p[0] = y == 0 ? 255 : 0;
      p[1] = 0;
      p[2] = y == 0 ? 0 : 255;
      p[3] = 255;
    }
  png_image image;
  // libpng's simplified interface expects a zeroed structure with the version set before use.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // A null buffer makes this call just work out the size; the second call writes into memory of
  // that size.
  ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rows, 0, nullptr));
  Bytes png(size);
  ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rows, 0, nullptr));
  auto t = Texture2D::Decode(png);
  ASSERT_TRUE(t);
  // File row 0 is red and has to land at y = 3, the highest row, with blue at y = 0.
  EXPECT_EQ(t->GetPixel32(1, h - 1), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(t->GetPixel32(1, 0), (Color32{0, 0, 255, 255}));
  // And back: the encoder writes the highest row first again.
  auto again = Texture2D::Decode(t->EncodeToPNG());
  EXPECT_EQ(again->GetPixel32(1, h - 1), (Color32{255, 0, 0, 255}));
  // The same question for JPEG, with one white row on top of black. The format is lossy and blurs
  // a sharp edge, so the checks use limits of 200 and 50 instead of equal values.
  Texture2D stripes(8, 8);
  stripes.Fill({0, 0, 0, 255});
  for (int x = 0; x < 8; ++x) stripes.SetPixel32(x, 7, {255, 255, 255, 255});
  auto jpeg = Texture2D::Decode(stripes.EncodeToJPG(100));
  ASSERT_TRUE(jpeg);
  EXPECT_GT(jpeg->GetPixel32(4, 7).r, 200);
  EXPECT_LT(jpeg->GetPixel32(4, 0).r, 50);
}

TEST(AssetTexture, JpegDecodesCloseToTheOriginalAndOpaque) {
  // One flat colour leaves the format little to lose, so a tolerance of 4 covers rounding and the
  // colour conversion.
  Texture2D flat(16, 8);
  flat.Fill({200, 40, 90, 255});
  Bytes jpg = flat.EncodeToJPG(95);
  ASSERT_GT(jpg.size(), 3u);
  EXPECT_EQ(jpg[0], 0xff);
  std::string error;
  auto decoded = Texture2D::Decode(jpg, &error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->width(), 16);
  Color32 c = decoded->GetPixel32(8, 4);
  EXPECT_NEAR(c.r, 200, 4);
  EXPECT_NEAR(c.g, 40, 4);
  EXPECT_NEAR(c.b, 90, 4);
  // JPEG stores no alpha, so the decoder has to fill in 255.
  EXPECT_EQ(c.a, 255);
}

TEST(AssetTexture, DamagedPicturesAreRefusedAndLeaveTheTextureAsItWas) {
  Bytes png = Gradient(4, 4)->EncodeToPNG();
  Bytes jpg = Gradient(4, 4)->EncodeToJPG();
  // Each case breaks at another stage. The cut PNG keeps 40 bytes, which is past its 33 bytes of
  // signature and header, so the failure comes after a valid header. The claimed sizes carry a
  // right checksum and fail for the size itself.
  struct Case {
    const char* what;
    Bytes bytes;
    const char* fragment;
  } cases[] = {
      {"empty", {}, "not a PNG or JPEG picture"},
      {"text", ToBytes("GIF89a"), "not a PNG or JPEG picture"},
      {"truncated png", Bytes(png.begin(), png.begin() + 40), "PNG: "},
      {"truncated jpeg", Bytes(jpg.begin(), jpg.begin() + 20), "JPEG: "},
      {"huge png", PngClaiming(100000, 100000), "out of range"},
      {"zero png", PngClaiming(0, 4), "PNG: "},
  };
  for (auto& c : cases) {
    // Starts from a known size and colour, so the checks after the failed load can tell whether
    // the texture was touched.
    Texture2D t(3, 3);
    t.Fill({1, 1, 1, 1});
    std::string error;
    EXPECT_FALSE(t.LoadImage(c.bytes, &error)) << c.what;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(t.width(), 3) << c.what;
    EXPECT_EQ(t.GetPixel32(2, 2), (Color32{1, 1, 1, 1})) << c.what;
  }
}

TEST(AssetSprite, AWholePictureSpriteHasItsPivotAtTheCentreInWholePixels) {
  auto t = Gradient(7, 5);
  t->SetName("pic");
  auto s = Sprite::WholePicture(t);
  EXPECT_EQ(s->rect(), (Rect{0, 0, 7, 5}));
  // Half of 7 by 5 is 3.5 by 2.5, cut down to whole pixels.
  EXPECT_EQ(s->pivot(), (Vector2{3, 2}));
  EXPECT_EQ(s->texture(), t);
  EXPECT_EQ(s->name(), "pic");
  // Without a texture there is no sprite, rather than an empty one.
  EXPECT_FALSE(Sprite::WholePicture(nullptr));
}

TEST(AssetMaterial, TypedPropertiesKeywordsAndIndependentClones) {
  Material m("UI/TGUIGraphic");
  auto tex = Gradient(1, 1);
  m.SetFloat("_Alpha", 0.5f);
  m.SetColor("_Color", {1, 0, 0, 1});
  m.SetVector("_Rect", {1, 2, 3, 4});
  m.SetTexture("_MainTex", tex);
  m.EnableKeyword("GRAY");
  EXPECT_FLOAT_EQ(m.GetFloat("_Alpha"), 0.5f);
  EXPECT_EQ(m.GetFloat("_Color"), 0.0f);  // another type reads as zero
  // Set as a vector and read as a colour: the two share their four numbers, unlike the float read
  // above.
  EXPECT_EQ(m.GetColor("_Rect"), (Color{1, 2, 3, 4}));
  EXPECT_EQ(m.GetTexture("_MainTex"), tex);
  EXPECT_FALSE(m.GetTexture("_Other"));
  EXPECT_TRUE(m.HasProperty("_Rect"));
  EXPECT_FALSE(m.HasProperty("_Nope"));

  // Values and keywords are copied, so changes to the clone stay there. The texture is shared:
  // both materials hold the same pointer.
  auto copy = m.Clone();
  copy->SetFloat("_Alpha", 1);
  copy->DisableKeyword("GRAY");
  EXPECT_FLOAT_EQ(m.GetFloat("_Alpha"), 0.5f);
  EXPECT_TRUE(m.IsKeywordEnabled("GRAY"));
  EXPECT_EQ(copy->shaderName(), "UI/TGUIGraphic");
  EXPECT_EQ(copy->GetTexture("_MainTex"), tex);
}

TEST(AssetMaterial, ShadersAreFoundOnlyOnceKnown) {
  EXPECT_FALSE(Shader::Find("Test/NeverRegistered"));
  auto s = Shader::Register("Test/Known");
  EXPECT_EQ(Shader::Find("Test/Known"), s);
  // Registering a known name again returns the existing shader, so earlier pointers to it stay
  // valid.
  EXPECT_EQ(Shader::Register("Test/Known"), s);
  EXPECT_EQ(s->name(), "Test/Known");
}

TEST(AssetAtlas, LateBindingGoesThroughTheHostHandlerAndIsRemembered) {
  // Held by pointer so the engine can be torn down and started again within the test.
  auto test = std::make_unique<testkit::TestEngine>();
  int got = 0;
  // With no handler set the request is refused, and its callback is dropped: the later count of 1
  // shows that it was not kept for an atlas that arrives afterwards.
  EXPECT_FALSE(SpriteAtlasManager::RequestAtlas("icons", [&](std::shared_ptr<SpriteAtlas>) { ++got; }));

  std::vector<std::pair<std::string, SpriteAtlasManager::Bind>> asked;
  SpriteAtlasManager::SetAtlasRequested([&](const std::string& tag, SpriteAtlasManager::Bind bind) {
    // Stores the answer function instead of calling it, as a host that loads in the background
    // would, so the test decides when and with what each request is answered.
    asked.emplace_back(tag, std::move(bind));
  });
  EXPECT_TRUE(SpriteAtlasManager::RequestAtlas("icons", [&](std::shared_ptr<SpriteAtlas>) { ++got; }));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, "icons");
  asked[0].second(nullptr);  // a failed load answers nothing
  EXPECT_EQ(got, 0);

  EXPECT_TRUE(SpriteAtlasManager::RequestAtlas("icons", [&](std::shared_ptr<SpriteAtlas>) { ++got; }));
  ASSERT_EQ(asked.size(), 2u);  // asked again after the failure
  auto atlas = std::make_shared<SpriteAtlas>("icons", std::vector<std::shared_ptr<Sprite>>{});
  asked[1].second(atlas);
  // One call, from the third request; the callback of the failed one was not kept.
  EXPECT_EQ(got, 1);
  EXPECT_EQ(SpriteAtlasManager::Bound("icons"), atlas);

  std::shared_ptr<SpriteAtlas> answered;
  EXPECT_TRUE(SpriteAtlasManager::RequestAtlas("icons", [&](std::shared_ptr<SpriteAtlas> a) { answered = a; }));
  EXPECT_EQ(answered, atlas);  // at once, without the handler
  EXPECT_EQ(asked.size(), 2u);

  // Handler and bound atlases belong to the engine: a new one starts with neither.
  test.reset();
  test = std::make_unique<testkit::TestEngine>();
  EXPECT_EQ(SpriteAtlasManager::Bound("icons"), nullptr);
  EXPECT_FALSE(SpriteAtlasManager::RequestAtlas("icons", [&](std::shared_ptr<SpriteAtlas>) { ++got; }));
  EXPECT_EQ(got, 1);
}

// An asset with a plain list and a reference to another asset, which covers both kinds of value in
// a saved file. The declared names are the keys used in flags.asset.
class Flags : public SerializedAsset {
  REDOUBT_CLASS(Flags, SerializedAsset)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::names>("names");
    d.template field<&Self::icon>("icon");
  }
  std::vector<std::string> names;
  std::shared_ptr<Texture2D> icon;
};

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file names its class, so the class has to be known before flags.asset is loaded.
    InstallClasses<Flags>();
    // The settings are global to the process, so the old path is kept for TearDown to put back.
    saved_ = Application::info().resourcesPath;
    Application::info().resourcesPath = dir_.path();
    // Resources are remembered by path; without this, one loaded earlier under the same name could
    // be served instead of the files written below.
    Resources::ClearCache();
    // Two files share the name icon, so the requested type has to decide between them.
    testkit::WriteFile(dir_ / "icon.png", ToText(Gradient(6, 4)->EncodeToPNG()));
    testkit::WriteFile(dir_ / "icon.txt", "the icon's notes");
    testkit::WriteFile(dir_ / "Config/flags.asset", R"({"class":"Flags","values":{"names":["a"],"icon":{"asset":"icon"}}})");
    testkit::WriteFile(dir_ / "Config/deep/more.txt", "more");
    testkit::WriteFile(dir_ / "UI/panel.prefab",
                       R"({"format":"redoubt-template","version":1,"root":{"name":"Panel"}})");
    testkit::WriteFile(dir_ / "broken.png", "not a picture");
    testkit::WriteFile(dir_ / "secret.txt", "outside");
  }
  void TearDown() override {
    Application::info().resourcesPath = saved_;
    // One test fills this list; leaving it would let later tests find fonts in folders that no
    // longer exist.
    Application::info().fontFolders.clear();
    Resources::ClearCache();
  }
  testkit::TempDir dir_;
  std::filesystem::path saved_;
};

TEST_F(ResourcesTest, LoadPicksTheFileOfTheRequestedTypeAndSharesIt) {
  auto texture = Resources::Load<Texture2D>("icon");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 6);
  EXPECT_EQ(texture->name(), "icon");
  EXPECT_EQ(Resources::Load<Texture2D>("icon"), texture);
  EXPECT_EQ(Resources::Load<TextAsset>("icon")->text(), "the icon's notes");
  // The sprite is made around the texture already loaded, not around a second copy of the picture.
  auto sprite = Resources::Load<Sprite>("icon");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture(), texture);
  EXPECT_TRUE(Resources::Load("icon"));  // any type: the first file in name order

  auto flags = Resources::Load<Flags>("Config/flags");
  ASSERT_TRUE(flags);
  EXPECT_EQ(flags->names, (std::vector<std::string>{"a"}));
  // The reference inside the asset goes through the same cache, so it is the same object and not
  // just an equal picture.
  EXPECT_EQ(flags->icon, texture);
  auto panel = Resources::Load<ObjectTemplate>("UI/panel");
  ASSERT_TRUE(panel);
  // Asking for a GameObject gives the template it would be made from, the same one as above.
  EXPECT_EQ(Resources::Load("UI/panel", GameObject::StaticClass()), panel);
}

TEST_F(ResourcesTest, MissingResourcesAreQuietAndDamagedOnesAreLogged) {
  LogCapture log;
  EXPECT_FALSE(Resources::Load("nothing"));
  // The path exists, but as a prefab. For a texture request that counts as missing, which is not
  // logged.
  EXPECT_FALSE(Resources::Load<Texture2D>("UI/panel"));
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_FALSE(Resources::Load<Texture2D>("broken"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Resources: 'broken' cannot be loaded: picture 'broken': not a PNG or JPEG picture"));
}

TEST_F(ResourcesTest, PathsThatLeaveTheFolderAreRefused) {
  // With the root moved down to UI, ../secret names a file that exists, so its refusal comes from
  // the path check and not from a missing file.
  Application::info().resourcesPath = dir_ / "UI";
  for (const char* path : {"../secret", "/etc/hostname", "UI/../../secret", "./panel", "", "a//b", "..\\secret"}) {
    std::string error;
    EXPECT_FALSE(Resources::Load(path, Object::StaticClass(), &error)) << path;
    EXPECT_NE(error.find("is not a resource path"), std::string::npos) << path << ": " << error;
  }
  // Shows that the moved root works, so the refusals above are not caused by a wrong folder.
  EXPECT_TRUE(Resources::Load("panel"));
}

TEST_F(ResourcesTest, LoadAllTakesTheFolderAndItsSubfoldersInPathOrder) {
  auto texts = Resources::LoadAll<TextAsset>("Config");
  // flags.asset lies in the same folder but is no text, so it is left out.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text(), "more");
  auto everything = Resources::LoadAll("Config");
  ASSERT_EQ(everything.size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<TextAsset>(everything[0]));  // Config/deep/more before Config/flags
  EXPECT_TRUE(std::dynamic_pointer_cast<Flags>(everything[1]));
  EXPECT_TRUE(Resources::LoadAll("../").empty());
  // Files of one name but different kinds are all there; the damaged picture is left out and logged.
  LogCapture log;
  EXPECT_EQ(Resources::LoadAll<TextAsset>("").size(), 3u);  // icon, Config/deep/more, secret
  auto root = Resources::LoadAll("");
  // The picture and the text of that name are two resources, so both are in the list.
  EXPECT_EQ(std::count_if(root.begin(), root.end(), [](auto& a) { return a->name() == "icon"; }), 2);
  // icon comes first because broken fails to load, and it is the same object that a single load
  // returns.
  EXPECT_EQ(Resources::LoadAll<Texture2D>("")[0], Resources::Load<Texture2D>("icon"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Resources: 'broken' cannot be loaded"));
}

TEST_F(ResourcesTest, FontFilesTheFolderLacksComeFromTheFontFoldersOfADevelopmentRun) {
  // The machine: a first font folder with the face deep in its tree, a second with a damaged copy.
  testkit::TempDir machine;
  testkit::WriteFile(machine / "a/truetype/dejavu/DejaVuSans.ttf", testkit::ReadFile(textfixture::kDejaVu));
  testkit::WriteFile(machine / "a/sky.png", ToText(Gradient(2, 2)->EncodeToPNG()));
  testkit::WriteFile(machine / "b/DejaVuSans.ttf", "not a font");
  testkit::WriteFile(machine / "b/Broken.otf", "not a font");
  testkit::WriteFile(dir_ / "fonts/ui.fontsettings", R"({"faces": {"normal": "fonts/DejaVuSans"}})");

  // A game's run has no font folders: only the Resources folder serves.
  EXPECT_FALSE(Resources::Load<Font>("fonts/DejaVuSans"));
  // The settings file is there, but the face it names is not, so the font as a whole fails.
  EXPECT_FALSE(Resources::Load<Font>("fonts/ui"));

  // The order counts: the good file in a is found before the damaged one in b. The earlier
  // failures do not stand in the way, although the cache is not cleared here.
  Application::info().fontFolders = {machine / "a", machine / "b"};
  auto face = Resources::Load<Font>("fonts/DejaVuSans");
  ASSERT_TRUE(face);
  // The requested folder fonts does not exist on the machine side; the face is found by its file
  // name deep in the tree.
  EXPECT_TRUE(face->dynamic());
  auto ui = Resources::Load<Font>("fonts/ui");  // the settings' face comes from the machine as well
  ASSERT_TRUE(ui);
  EXPECT_TRUE(ui->dynamic());
  EXPECT_TRUE(Resources::Load("fonts/DejaVuSans"));  // asked for as anything
  // Only font files, and a damaged one is reported as a resource is.
  EXPECT_FALSE(Resources::Load<Texture2D>("sky"));
  // The font file is there, but a font folder does not serve it as a text.
  EXPECT_FALSE(Resources::Load<TextAsset>("fonts/DejaVuSans"));
  LogCapture log;
  EXPECT_FALSE(Resources::Load<Font>("Broken"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Resources: 'Broken' cannot be loaded"));

  // The Resources folder's own file comes first, damaged or not.
  testkit::WriteFile(dir_ / "fonts/DejaVuSans.ttf", "a damaged copy in the package");
  // Without this the face loaded before would be returned, and the new file would not be read.
  Resources::ClearCache();
  // The good copy on the machine is not used as a substitute: a damaged file in the package fails
  // and is logged.
  EXPECT_FALSE(Resources::Load<Font>("fonts/DejaVuSans"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Resources: 'fonts/DejaVuSans' cannot be loaded"));
}

}  // namespace
