// Local tables: cache identity, the file form, damaged files, delete, and saving over an old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Log.h"
#include "resources/CustomCryptograph.h"
#include "resources/MiniSQL.h"
#include "tests/testkit/TestKit.h"

using redoubt::MiniSQL;
namespace fs = std::filesystem;

namespace {

// The table cache is static and outlives a test, so it is reset both before and after each one.
// Otherwise a table fetched by name would still carry the path and values of an earlier temporary
// folder.
class MiniSQLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::UseDevSettings();
    engine::Application::info().persistentDataPath = data.path();
    MiniSQL::ResetForDataFolderChange();
  }
  void TearDown() override { MiniSQL::ResetForDataFolderChange(); }
  testkit::TempDir data;
};

TEST_F(MiniSQLTest, ANewTableHoldsItsPathAndSavesToAnEncipheredFile) {
  MiniSQL::Table t = MiniSQL::GetTable("gm");
  std::string path = (data.path() / "mini_sql/v1/gm.dat").string();
  // A new table is not empty: its "__path" entry is there from the start, which is why the damaged
  // files below are expected to give a size of 1.
  EXPECT_EQ(*t, (nlohmann::json{{"__path", path}}));
  EXPECT_TRUE(fs::is_directory(data.path() / "mini_sql/v1")) << "the folder is made on first use";
  // Compares the two handles, not their contents.
  EXPECT_EQ(MiniSQL::GetTable("gm"), t) << "one table object per name";

  (*t)["unlocked"] = true;
  (*t)["count"] = 3;
  MiniSQL::SaveTable(t);
  std::string onDisk = testkit::ReadFile(path);
  EXPECT_EQ(onDisk.find("unlocked"), std::string::npos) << "not readable by hand";
  // The saved text covers the whole table, "__path" included, so the decoded file equals the table
  // without any adjustment.
  auto decoded = nlohmann::json::parse(
      redoubt::CustomCryptograph::DecryptText(onDisk, redoubt::CustomCryptograph::TableKey()));
  EXPECT_EQ(decoded, *t);

  // Without this reset GetTable would hand back the cached object, and the file would never be
  // read.
  MiniSQL::ResetForDataFolderChange();  // as in a new process
  engine::Application::info().persistentDataPath = data.path();
  EXPECT_EQ(*MiniSQL::GetTable("gm"), *t);
}

TEST_F(MiniSQLTest, DamagedFilesReadAsEmptyTablesSilently) {
  fs::create_directories(data.path() / "mini_sql/v1");
  std::string table = redoubt::CustomCryptograph::TableKey();
  struct Case {
    const char* name;
    std::string content;
  };
  // Each content fails at a different stage: the first is not base64, the second deciphers to text
  // that does not parse, the third parses but is an array where an object is needed, and the last
  // has nothing to decipher.
  std::vector<Case> cases = {
      {"not-base64", "@@@ not base64 @@@"},
      {"not-json", redoubt::CustomCryptograph::EncryptText("{broken", table)},
      {"an-array", redoubt::CustomCryptograph::EncryptText("[1,2]", table)},
      {"empty", ""},
  };
  engine::LogCapture log;
  for (auto& c : cases) {
    testkit::WriteFile(data.path() / "mini_sql/v1" / (std::string(c.name) + ".dat"), c.content);
    // Each case has its own table name, because a name already in the cache would not be read from
    // disk again.
    MiniSQL::Table t = MiniSQL::GetTable(c.name);
    EXPECT_EQ(t->size(), 1u) << c.name;
    EXPECT_TRUE(t->contains("__path")) << c.name;
  }
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MiniSQLTest, DeleteRemovesTheFileButTheCacheStays) {
  MiniSQL::Table t = MiniSQL::GetTable("flags");
  (*t)["x"] = 1;
  MiniSQL::SaveTable(t);
  MiniSQL::DeleteTable("flags");
  EXPECT_FALSE(fs::exists(MiniSQL::GetTablePath("flags")));
  // The 1 can only come from memory, since the file is gone. A table read afresh would hold
  // "__path" alone, and "x" would come out as null.
  EXPECT_EQ((*MiniSQL::GetTable("flags"))["x"], 1);
}

TEST_F(MiniSQLTest, AFailedSaveKeepsTheOldFileAndIsLogged) {
  MiniSQL::Table t = MiniSQL::GetTable("keep");
  (*t)["v"] = "old";
  MiniSQL::SaveTable(t);
  std::string before = testkit::ReadFile(MiniSQL::GetTablePath("keep"));
  // A folder where the temporary file would go makes the write fail before the old file is touched.
  fs::create_directories(MiniSQL::GetTablePath("keep") + ".tmp");
  (*t)["v"] = "new";
  // Capturing starts after the first save, so the error found below belongs to the second.
  engine::LogCapture log;
  MiniSQL::SaveTable(t);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "MiniSQL.SaveTable"));
  EXPECT_EQ(testkit::ReadFile(MiniSQL::GetTablePath("keep")), before);
  EXPECT_EQ((*t)["v"], "new") << "the table in memory is unchanged";
}

}  // namespace
