// Skeleton assets built from their source document and atlas: defaults written out, the atlas named
// by its asset name, the same bytes every time, and every fault naming its file and place.
#include <gtest/gtest.h>

#include <string>

#include "engine/AssetKinds.h"
#include "engine/SpriteAtlas.h"
#include "engine/Texture2D.h"
#include "engine/anim/SkeletonData.h"
#include "resources/SkeletonBuilder.h"
#include "tests/resources/ToolRunner.h"
#include "tests/testkit/TestKit.h"

namespace redoubt {
namespace {

namespace fs = std::filesystem;

// Leans on the defaults that the builder must fill in. "hand" is an empty object, so its sprite
// name comes from the attachment and its size from the atlas; "fist" names another sprite and
// gives a width but no height.
constexpr const char* kSource = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10, "rotation": 90}],
  "slots": [{"name": "hand", "bone": "arm", "attachment": "hand"}],
  "skins": {"default": {"hand": {"hand": {}, "fist": {"sprite": "knuckles", "width": 3}}}},
  "animations": {"wave": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}}}
})";

class SkeletonBuild : public ::testing::Test {
 protected:
  // Writes a complete, valid set of sources. The fault test calls it again to undo the damage of
  // the case before.
  void SetUp() override {
    // The page has to be large enough for the sprite rectangles: "hand" covers x from 0 to 16 and
    // "knuckles" from 16 to 24, both within the 64 by 32 page.
    Write("parts/page.png", Picture(64, 32));
    Write("parts/hero.spriteatlas", R"({"tag": "hero", "texture": "parts/page", "sprites": [
      {"name": "hand", "rect": [0, 0, 16, 8]}, {"name": "knuckles", "rect": [16, 0, 8, 8]}]})");
    Write("src/hero.json", kSource);
  }
  void Write(const std::string& file, const std::string& text) { testkit::WriteFile(dir_ / file, text); }
  // Encodes a real PNG. The bytes are copied by range because the data can contain zeros, which
  // would cut a C string short.
  static std::string Picture(int w, int h) {
    engine::Bytes png = engine::Texture2D::Create(w, h)->EncodeToPNG();
    return {png.begin(), png.end()};
  }
  // The third value is the root from which asset names are counted: parts/hero.spriteatlas below
  // it becomes "parts/hero", and the texture "parts/page" is looked up from there.
  SkeletonSources Sources() const { return {dir_ / "src/hero.json", dir_ / "parts/hero.spriteatlas", dir_.path(), ""}; }
  std::string Build(std::string* error) const { return BuildSkeleton(Sources(), error); }

  testkit::TempDir dir_;
};

TEST_F(SkeletonBuild, WritesTheRuntimeAssetWithItsAtlasAndRegionSizes) {
  std::string error;
  std::string built = Build(&error);
  // An empty result means failure, with the reason in `error`. The test has to stop here, since
  // all that follows parses the built text.
  ASSERT_FALSE(built.empty()) << error;
  EXPECT_EQ(built, Build(&error));  // the same sources, the same bytes
  EXPECT_EQ(engine::SkeletonData::AtlasNameOf(built), "parts/hero");

  // The asset reads without the author's defaults: each region names its sprite and size.
  auto data = engine::SkeletonData::Parse(built, nullptr);
  // Slot 0 is "hand", the only slot in the source.
  auto hand = data->defaultSkin()->GetAttachment(0, "hand");
  EXPECT_EQ(hand->spriteName, "hand");
  EXPECT_FLOAT_EQ(hand->width, 16);
  EXPECT_FLOAT_EQ(hand->height, 8);
  // The authored width 3 wins over the 8 of the "knuckles" rectangle, while the missing height is
  // taken from that rectangle.
  auto fist = data->defaultSkin()->GetAttachment(0, "fist");
  EXPECT_FLOAT_EQ(fist->width, 3);  // as authored
  EXPECT_FLOAT_EQ(fist->height, 8);
  // The duration is the time of the last key.
  EXPECT_FLOAT_EQ(data->FindAnimation("wave")->duration, 1);

  // Written through the command, it is the same asset.
  if (!fs::exists(tools::RedoubtBinary())) GTEST_SKIP() << "the redoubt executable is not built";
  auto [status, out] = tools::RunRedoubt("skeleton '" + (dir_ / "src/hero.json").string() + "' --atlas '" +
                                         (dir_ / "parts/hero.spriteatlas").string() + "' --root '" + dir_.path().string() +
                                         "' --out '" + (dir_ / "out/hero.skel").string() + "'");
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(testkit::ReadFile(dir_ / "out/hero.skel"), built);
  // Leaves out --root, so the name "parts/page" no longer leads to the picture. The command must
  // then report the atlas and leave no output file behind.
  auto [failed, message] = tools::RunRedoubt("skeleton '" + (dir_ / "src/hero.json").string() + "' --atlas '" +
                                             (dir_ / "parts/hero.spriteatlas").string() + "' --out '" +
                                             (dir_ / "out/bad.skel").string() + "'");  // the page is not below parts/
  EXPECT_NE(failed, 0);
  EXPECT_NE(message.find("hero.spriteatlas: "), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(dir_ / "out/bad.skel"));
}

TEST_F(SkeletonBuild, FaultsNameTheFileAndThePlace) {
  struct Case {
    const char* file;
    const char* text;
    // A part of the message, not all of it; the atlas cases check only that the right file is
    // named.
    const char* expected;
  };
  // Places are written as a path through the document, with indexes counted from 0. The misspelt
  // keys "rotaton" and "angel" must be refused, not ignored. In the atlas cases the rectangle runs
  // from 60 to 76 on a page 64 wide, and "parts/lost" has no picture.
  const Case cases[] = {
      {"src/hero.json", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "x"}],
                           "skins": {"default": {"s": {"x": {"sprite": "missing"}}}}})",
       "hero.json: skins.default.s.x: no sprite 'missing' in atlas 'parts/hero'"},
      {"src/hero.json", R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "rotaton": 5}]})",
       "hero.json: bones[1]: unknown key \"rotaton\""},
      {"src/hero.json", R"({"bones": [{"name": "root"}], "animations": {"w": {"bones": {"root": {"rotate": [{"time": 0, "angel": 4}]}}}}})",
       "hero.json: animations.w.bones.root.rotate[0]: unknown key \"angel\""},
      {"src/hero.json", R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "leg"}]})", "hero.json: skeleton bones[1]"},
      {"src/hero.json", "{not json", "hero.json: skeleton : not a JSON object"},
      {"parts/hero.spriteatlas", R"({"texture": "parts/page", "sprites": [{"name": "hand", "rect": [60, 0, 16, 8]}]})",
       "hero.spriteatlas: "},
      {"parts/hero.spriteatlas", R"({"texture": "parts/lost", "sprites": []})", "hero.spriteatlas: "},
  };
  for (const Case& c : cases) {
    // Restores all sources before one is replaced. Otherwise the atlas cases would still meet the
    // broken hero.json of an earlier case and report the wrong file.
    SetUp();
    Write(c.file, c.text);
    std::string error;
    EXPECT_TRUE(Build(&error).empty()) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  // The last case left a broken atlas; with it back in order, the missing source is the only
  // fault.
  SetUp();
  std::string error;
  EXPECT_FALSE(WriteSkeleton({dir_ / "src/none.json", dir_ / "parts/hero.spriteatlas", dir_.path(), ""}, dir_ / "x.skel", &error));
  EXPECT_NE(error.find("none.json: cannot be read"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir_ / "x.skel"));
}

// Builds from the demo files in the source tree, so renaming a sprite in the demo atlas without
// changing the skeleton that uses it fails here. The root is the resources folder, which gives the
// atlas its "demo/" prefix.
TEST(SkeletonBuildDemo, TheDemoHeroBuildsAgainstItsAtlas) {
  const fs::path resources = testkit::SourceDir() / "demo/content/resources";
  std::string error;
  std::string built = BuildSkeleton({resources / "demo/hero.skel", resources / "demo/hero_parts.spriteatlas", resources, ""}, &error);
  ASSERT_FALSE(built.empty()) << error;
  EXPECT_EQ(engine::SkeletonData::AtlasNameOf(built), "demo/hero_parts");
}

}  // namespace
}  // namespace redoubt
