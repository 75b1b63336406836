// Player preferences: values by kind, persistence, atomic saving.
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "tests/testkit/TestKit.h"

namespace {

using engine::PlayerPrefs;

// Checks that preferences keep their kind, survive a save and reload, and cope with failed writes
// and bad files. The store is static, so the fixture points the application's data path at a
// temporary folder and reloads before each test, then drops the values and puts the path back. The
// tests mostly set values, call Save and then Reload, so that what they read next comes from the
// file and not from memory. Others write the file by hand to plant damaged or out-of-range
// content.
class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = engine::Application::info().persistentDataPath;
    engine::Application::info().persistentDataPath = dir_.path();
    // Must follow the change of path, so that the values are read from the temporary folder.
    PlayerPrefs::Reload();
  }
  void TearDown() override {
    // Drops this test's values, so that they cannot carry over to the next user of the store once
    // the path is restored.
    PlayerPrefs::Reload();
    engine::Application::info().persistentDataPath = saved_;
  }
  std::filesystem::path File() const { return dir_ / PlayerPrefs::kFileName; }

  testkit::TempDir dir_;
  std::filesystem::path saved_;
};

TEST_F(PlayerPrefsTest, ValuesKeepTheirKindAndDefaultsFillTheGaps) {
  EXPECT_EQ(PlayerPrefs::GetInt("missing", 7), 7);
  EXPECT_EQ(PlayerPrefs::GetString("missing", "none"), "none");
  PlayerPrefs::SetInt("level", 12);
  PlayerPrefs::SetFloat("mGlobalVolume", 0.75f);
  PlayerPrefs::SetString("name", "指挥官 \"quoted\"\n");
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 12);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("mGlobalVolume", 1), 0.75f);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "指挥官 \"quoted\"\n");
  // A key holds one kind: reading it as another gives the default.
  EXPECT_EQ(PlayerPrefs::GetFloat("level", -1), -1.0f);
  EXPECT_EQ(PlayerPrefs::GetInt("name", -1), -1);
  // Setting a key replaces its kind along with its value: the earlier 12 is gone, and an integer
  // read gives the default.
  PlayerPrefs::SetString("level", "now text");
  EXPECT_EQ(PlayerPrefs::GetInt("level", -1), -1);

  EXPECT_TRUE(PlayerPrefs::HasKey("name"));
  PlayerPrefs::DeleteKey("name");
  EXPECT_FALSE(PlayerPrefs::HasKey("name"));
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("mGlobalVolume"));
}

TEST_F(PlayerPrefsTest, SavedValuesAreReadBackAndUnsavedOnesAreNot) {
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetFloat("b", 0.1f);
  PlayerPrefs::SetString("c", "x");
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_TRUE(std::filesystem::exists(File()));
  PlayerPrefs::SetInt("a", 2);  // not saved
  // Reload discards what is in memory, so the unsaved 2 gives way to the stored 1.
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("b"), 0.1f);
  EXPECT_EQ(PlayerPrefs::GetString("c"), "x");
}

TEST_F(PlayerPrefsTest, AFailedWriteLeavesThePreviousFileIntact) {
  PlayerPrefs::SetInt("volume", 5);
  ASSERT_TRUE(PlayerPrefs::Save());
  std::string before = testkit::ReadFile(File());

  // Where the temporary file should go there is a folder: the write fails before any rename.
  std::filesystem::path tmp = File();
  tmp += ".tmp";
  std::filesystem::create_directory(tmp);
  // A folder with something in it cannot be removed by a plain remove or replaced by a rename, so
  // the obstacle stays in place.
  std::filesystem::create_directory(tmp / "keep");
  PlayerPrefs::SetInt("volume", 9);
  {
    engine::LogCapture log;
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "PlayerPrefs: cannot write"));
  }
  EXPECT_EQ(testkit::ReadFile(File()), before);
  std::filesystem::remove_all(tmp);
  // The failed save kept the value 9 as unsaved work, so this call writes it without another Set.
  EXPECT_TRUE(PlayerPrefs::Save());  // still pending, written now
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("volume"), 9);
}

TEST_F(PlayerPrefsTest, ALeftoverTemporaryFileFromACrashIsIgnoredAndReplaced) {
  PlayerPrefs::SetString("kept", "yes");
  ASSERT_TRUE(PlayerPrefs::Save());
  std::filesystem::path tmp = File();
  tmp += ".tmp";
  // Reading this file would fail as JSON, so getting "yes" back shows that Reload used only the
  // real file.
  testkit::WriteFile(tmp, "{\"kept\": {\"str");  // a write cut short
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetString("kept"), "yes");
  PlayerPrefs::SetInt("more", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  // A successful save leaves no temporary file behind, not even the old one.
  EXPECT_FALSE(std::filesystem::exists(tmp));
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("more"), 1);
}

TEST_F(PlayerPrefsTest, AStoredValueOutsideItsKindsRangeReadsAsTheDefaultWithAWarning) {
  // The values sit around the limits. 4294967297 is 2^32 + 1 and would turn into 1 if it were cut
  // to 32 bits; -2147483649 is one below the smallest int, while -2147483648 is that smallest int
  // and is accepted. 1e300 is far above the largest float, about 3.4e38.
  testkit::WriteFile(File(), R"({"big": {"int": 4294967297}, "low": {"int": -2147483649}, "edge": {"int": -2147483648},
                                "huge": {"float": 1e300}, "fine": {"float": 2.5}})");
  engine::LogCapture log;
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("big", 7), 7);
  EXPECT_EQ(PlayerPrefs::GetInt("low", 7), 7);
  EXPECT_EQ(PlayerPrefs::GetInt("edge", 7), INT32_MIN);
  EXPECT_EQ(PlayerPrefs::GetFloat("huge", 1), 1.0f);
  EXPECT_EQ(PlayerPrefs::GetFloat("fine", 1), 2.5f);
  // One warning each for "big", "low" and "huge"; the two values in range add none.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "is outside the range of"), 3);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"big\""));
}

TEST_F(PlayerPrefsTest, ADamagedFileIsReportedAndReplacedOnTheNextSave) {
  testkit::WriteFile(File(), "this is not json");
  engine::LogCapture log;
  // The file was written after the fixture's Reload, and no other Reload follows. The error still
  // appears, so the file is read on first use.
  EXPECT_EQ(PlayerPrefs::GetInt("x", 3), 3);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "is damaged; starting with no preferences"));
  // The damaged file does not block saving: the new content replaces it and can be read back.
  PlayerPrefs::SetInt("x", 4);
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("x"), 4);
}

}  // namespace
