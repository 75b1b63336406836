/*
 * Checks the hexadecimal names given to content files and the storage folders built from them. The
 * encoder's output for "android", 616e64726f6964, is the folder name that recurs in the path
 * tests, below both the data folder and the package folder. Those tests point the application at
 * temporary folders and then start an engine, because the derived paths are kept for as long as
 * that engine lives. The last test looks at what both classes declare to scripts.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Application.h"
#include "engine/ClassDecl.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/FormatError.h"
#include "resources/QuobeALG.h"
#include "tests/testkit/TestKit.h"

namespace redoubt {
namespace {
namespace fs = std::filesystem;

TEST(QuobeALG, EncodesEachUtf16UnitAsLowercaseHex) {
  // The texts are UTF-8, but the digits are counted per UTF-16 unit, with at least two digits and
  // no padding to four. The bytes C3 A9 are the single unit U+00E9 and give "e9", while U+1F600
  // takes two units and gives eight digits.
  struct Case {
    const char* text;
    const char* hex;
  } cases[] = {
      {"", ""},
      {"android", "616e64726f6964"},
      {"appconfig", "617070636f6e666967"},
      {"ui.login", "75692e6c6f67696e"},
      {"\t\n", "090a"},                      // at least two digits
      {"\xC3\xA9", "e9"},                    // é, U+00E9
      {"\xC4\x80", "100"},                   // U+0100: three digits
      {"\xE4\xB8\xAD", "4e2d"},              // 中, U+4E2D
      {"\xF0\x9F\x98\x80", "d83dde00"},      // U+1F600 as its surrogate pair
  };
  for (const auto& c : cases) EXPECT_EQ(QuobeALG::EncodeHexString(c.text), c.hex) << c.text;
}

TEST(QuobeALG, DecodeReversesEncodeForTextsOfLatin1Units) {
  // The decoder takes two digits at a time, so these texts keep to units up to U+00FF. The last
  // character of the fifth text is encoded as "e9" and has to come back as the two bytes C3 A9;
  // the byte 01 relies on its leading zero, as in "017f".
  for (std::string text : {"", "launcher", "case.case_base.ui.login", "A-Z a~z 0/9", "caf\xC3\xA9", "\x01\x7F"})
    EXPECT_EQ(QuobeALG::DecodeHexString(QuobeALG::EncodeHexString(text)), text);
  EXPECT_EQ(QuobeALG::DecodeHexString("616E64726F6964"), "android");  // upper-case digits read too
}

// The loss is silent: four valid digits make two valid pairs, so no FormatError is thrown. Names
// that must be decoded again have to stay within Latin-1.
TEST(QuobeALG, UnitsAboveFFDoNotRoundTrip) {
  // "4e2d" reads as the two characters U+004E U+002D, not as 中.
  EXPECT_EQ(QuobeALG::DecodeHexString(QuobeALG::EncodeHexString("\xE4\xB8\xAD")), "N-");
}

TEST(QuobeALG, MalformedHexIsAFormatError) {
  // "6", "616" and "61 62" have an odd length. The others have an even one and fail on a character
  // that is not a hex digit; the x in "0x61" shows that a prefix is not skipped.
  for (const char* bad : {"6", "616", "6g", "zz", "61 62", "0x61", "\xC3\xA9\xC3\xA9"})
    EXPECT_THROW(QuobeALG::DecodeHexString(bad), FormatError) << bad;
}

// Application::info() is shared by the whole process, so its value is saved and put back around
// each test. The engine is held by pointer so that a test can end it and start another.
class StorageFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = engine::Application::info();
    engine::Application::info().persistentDataPath = data_.path();
    engine::Application::info().streamingAssetsPath = package_.path();
    // Started after the folders are set, so that whatever is derived during its life comes from
    // the temporary ones.
    engine_ = std::make_unique<testkit::TestEngine>();
  }
  void TearDown() override {
    engine_.reset();
    engine::Application::info() = saved_;
  }
  std::string In(const testkit::TempDir& dir, const std::string& name) { return (dir.path() / name).string(); }

  engine::ApplicationInfo saved_;
  testkit::TempDir data_, package_;
  std::unique_ptr<testkit::TestEngine> engine_;
};

TEST_F(StorageFolders, FoldersAreDerivedFromTheApplicationFolders) {
  EXPECT_EQ(AssetBundlePathDefine::platform(), "android");
  EXPECT_EQ(AssetBundlePathDefine::outTmpPath(), "QuobeOutput/AssetBundle/");
  EXPECT_EQ(AssetBundlePathDefine::luaOutTmpPath(), "QuobeOutput/Lua/");
  EXPECT_EQ(AssetBundlePathDefine::platformHexName(), "616e64726f6964");
  // The QuobeOutput paths are relative and take nothing from the application's folders, unlike the
  // package and data paths below.
  EXPECT_EQ(AssetBundlePathDefine::editorExportPath(), "QuobeOutput/AssetBundle/616e64726f6964");
  EXPECT_EQ(AssetBundlePathDefine::editorLuaExportPath(), "QuobeOutput/Lua/616e64726f6964");
  EXPECT_EQ(AssetBundlePathDefine::projectExportPath(), In(package_, "616e64726f6964"));
  EXPECT_EQ(AssetBundlePathDefine::deCompressPath(), In(data_, "616e64726f6964"));
  EXPECT_EQ(AssetBundlePathDefine::downloadTmpPath(), In(data_, "download_tmp"));
  // The order matters: the data folder comes before the package, and a search goes through the
  // list from the front.
  EXPECT_EQ(AssetBundlePathDefine::loadedPath(),
            (std::vector<std::string>{In(data_, "616e64726f6964"), In(package_, "616e64726f6964")}));
}

TEST_F(StorageFolders, ComputedOncePerEngine) {
  // This first call fixes the value for the running engine, so it has to come before the data
  // folder is changed.
  const std::string first = AssetBundlePathDefine::deCompressPath();
  // Replaces the list so that the check after the engine has ended also shows that the override
  // went with it.
  AssetBundlePathDefine::SetLoadedPath({"/x"});
  testkit::TempDir other;
  engine::Application::info().persistentDataPath = other.path();
  EXPECT_EQ(AssetBundlePathDefine::deCompressPath(), first);
  // Without an engine they follow the application at every call; a new engine starts afresh.
  engine_.reset();
  EXPECT_EQ(AssetBundlePathDefine::deCompressPath(), In(other, "616e64726f6964"));
  EXPECT_EQ(AssetBundlePathDefine::loadedPath(),
            (std::vector<std::string>{In(other, "616e64726f6964"), In(package_, "616e64726f6964")}));
  engine_ = std::make_unique<testkit::TestEngine>();
  EXPECT_EQ(AssetBundlePathDefine::deCompressPath(), In(other, "616e64726f6964"));
  EXPECT_EQ(AssetBundlePathDefine::loadedPath()[0], In(other, "616e64726f6964"));
}

TEST_F(StorageFolders, LoadedPathIsWritable) {
  AssetBundlePathDefine::SetLoadedPath({"/x", "/y", "/z"});
  EXPECT_EQ(AssetBundlePathDefine::loadedPath(), (std::vector<std::string>{"/x", "/y", "/z"}));
}

TEST_F(StorageFolders, SearchPrefersTheUpdateAndFallsBackToThePackageUntested) {
  const std::string update = AssetBundlePathDefine::deCompressPath();
  const std::string package = AssetBundlePathDefine::projectExportPath();
  // Both folders get a file of the same name, so only the search order decides which path is
  // returned.
  testkit::WriteFile(fs::path(update) / "6c6f67696e.ab", "update");
  testkit::WriteFile(fs::path(package) / "6c6f67696e.ab", "package");

  EXPECT_EQ(AssetBundlePathDefine::ResolveLoadPath("6c6f67696e.ab"), (fs::path(update) / "6c6f67696e.ab").string());
  // Only in the package, or nowhere: the package is tried without an existence test.
  testkit::WriteFile(fs::path(package) / "617070636f6e666967.ab", "package");
  EXPECT_EQ(AssetBundlePathDefine::ResolveLoadPath("617070636f6e666967.ab"),
            (fs::path(package) / "617070636f6e666967.ab").string());
  // A returned path may therefore name a file that does not exist; the caller finds out on opening
  // it.
  EXPECT_EQ(AssetBundlePathDefine::ResolveLoadPath("missing.ab"), (fs::path(package) / "missing.ab").string());

  // With no folder to fall back on, the result is an empty string instead of a path.
  AssetBundlePathDefine::SetLoadedPath({});
  EXPECT_EQ(AssetBundlePathDefine::ResolveLoadPath("6c6f67696e.ab"), "");
}

TEST_F(StorageFolders, ApkTempPathAsksThePlatformUntilItAnswers) {
  EXPECT_EQ(AssetBundlePathDefine::apkTempPath(), std::nullopt);  // no platform bridge yet
  int asked = 0;
  std::optional<std::string> answer;
  // The lambda holds `answer` by reference, so each assignment below changes what the next query
  // receives.
  AssetBundlePathDefine::SetCachePathSource([&] {
    ++asked;
    return answer;
  });
  EXPECT_EQ(AssetBundlePathDefine::apkTempPath(), std::nullopt);
  answer = "";
  EXPECT_EQ(AssetBundlePathDefine::apkTempPath(), std::nullopt);  // an empty answer is no answer
  answer = "/cache";
  EXPECT_EQ(AssetBundlePathDefine::apkTempPath(), "/cache");
  answer = "/elsewhere";
  EXPECT_EQ(AssetBundlePathDefine::apkTempPath(), "/cache");
  // The three queries met no value, "" and "/cache". The call before the source was set is not
  // counted, and the last call was served from the kept "/cache".
  EXPECT_EQ(asked, 3);
}

// Keeps the order in which Describe lists the members, so the comparison with EncodeHexString and
// DecodeHexString depends on that order too.
std::vector<std::string> DeclaredNames(const engine::ClassInfo& info) {
  std::vector<std::string> names;
  for (const auto& m : engine::ClassDescriber::Describe(info)) names.push_back(m.name);
  return names;
}

TEST(ScriptView, PathsAndNamesDeclareTheirScriptMembers) {
  EXPECT_EQ(DeclaredNames(QuobeALG::StaticClass()), (std::vector<std::string>{"EncodeHexString", "DecodeHexString"}));
  const auto members = engine::ClassDescriber::Describe(AssetBundlePathDefine::StaticClass());
  // Every member has to be a static property and only loadedPath may be written, so exposing a
  // method such as ResolveLoadPath to scripts would change the count and fail the kind check.
  ASSERT_EQ(members.size(), 11u);
  for (const auto& m : members)
    EXPECT_EQ(m.kind, m.name == "loadedPath" ? "static property" : "static readonly property") << m.name;
}

}  // namespace
}  // namespace redoubt
