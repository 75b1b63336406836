// The demo package booted by `redoubt run` against a hostile update server (the fault server on
// loopback, serving the demo's real hot update with its version file and answers altered): whatever
// the server says, nothing is written outside the data folder, only what the signed manifest lists is
// installed, a lie about the version is a failed update rather than a restart, and an endless answer
// costs no more disk than the settings allow.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/resources/ToolRunner.h"
#include "tests/testkit/LocalServers.h"
#include "tests/testkit/TestKit.h"

namespace fs = std::filesystem;
using redoubt::tools::RedoubtBinary;
using redoubt::tools::SpawnRedoubt;
using redoubt::tools::WaitForExit;

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class HostileUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(RedoubtBinary())) GTEST_SKIP() << "the redoubt executable is not built";
    fs::create_directories(served_);
    server_ = std::make_unique<testkit::FaultServer>(served_);
    // Small download limits, so that an endless answer ends within a second.
    auto settings = nlohmann::json::parse(testkit::ReadFile(testkit::SourceDir() / "config/dev-settings.json"));
    settings["download_max_bytes"] = 1 << 20;
    testkit::WriteFile(root_ / "settings.json", settings.dump());
    testkit::WriteFile(root_ / "ver.txt", nlohmann::json{{"channel", "test"}, {"logdata_url", nlohmann::json::array()},
                                                         {"update_url", {server_->Url("/")}},
                                                         {"game_servers", nlohmann::json::array()}}.dump());
    ASSERT_EQ(WaitForExit(SpawnRedoubt({"package", (testkit::SourceDir() / "demo/content").string(), package_.string(),
                                        "--settings", (root_ / "settings.json").string(), "--ver",
                                        (root_ / "ver.txt").string(), "--update",
                                        (testkit::SourceDir() / "demo/update").string(), "--update-out",
                                        served_.string()},
                                       root_ / "package.txt")),
              0)
        << testkit::ReadFile(root_ / "package.txt");
  }
  // Changes the served version file.
  void EditVersionFile(const std::function<void(nlohmann::json&)>& edit) {
    auto info = nlohmann::json::parse(testkit::ReadFile(served_ / "update.json"));
    edit(info);
    testkit::WriteFile(served_ / "update.json", info.dump());
  }
  // Boots the demo on a fresh data folder until it quits; the log.
  std::string Boot() {
    fs::remove_all(data_);
    const fs::path output = root_ / "boot.txt";
    WaitForExit(SpawnRedoubt({"run", "--package", package_.string(), "--data", data_.string(), "--timeout", "30"}, output));
    return testkit::ReadFile(output);
  }
  fs::path UpdateFolder() const { return data_ / "616e64726f6964"; }

  testkit::TempDir root_;
  fs::path served_ = root_ / "served";
  fs::path package_ = root_ / "package";
  fs::path data_ = root_ / "sandbox/data";
  std::unique_ptr<testkit::FaultServer> server_;
};

TEST_F(HostileUpdateTest, NamesFromTheVersionFileAreNeverDownloadedOnlyWhatTheSignedManifestLists) {
  testkit::WriteFile(served_ / "6578747261.ab", "an extra bundle the manifest does not list");
  testkit::WriteFile(root_ / "escaped.txt", "a file the server offers as ../../escaped.txt");
  EditVersionFile([](nlohmann::json& info) {
    info["files"].push_back("../../escaped.txt");
    info["files"].push_back("../../../../../../../../tmp/redoubt-escaped.txt");
    info["files"].push_back("6578747261.ab");
  });
  const std::string log = Boot();
  EXPECT_NE(log.find("[demo] update 1.0.100 -> 1.0.101: 2 files"), std::string::npos) << log;
  EXPECT_NE(log.find("hot-updated to its second release (content 1.0.101)"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(root_ / "sandbox/escaped.txt"));
  EXPECT_FALSE(fs::exists("/tmp/redoubt-escaped.txt"));
  EXPECT_FALSE(fs::exists(UpdateFolder() / "6578747261.ab"));
  for (const auto& request : server_->Requests())
    EXPECT_EQ(request.path.find(".."), std::string::npos) << request.path;
}

TEST_F(HostileUpdateTest, AnAnnouncedVersionTheSignedManifestDoesNotCarryIsAFailedUpdateNotARestart) {
  EditVersionFile([](nlohmann::json& info) { info["version"] = "1.0.102"; });
  const std::string log = Boot();
  EXPECT_NE(log.find("the server announces 1.0.102 but its signed manifest is 1.0.101: playing the installed content"),
            std::string::npos) << log;
  EXPECT_EQ(Count(log, "[demo] launcher:"), 1u) << "no restart";
  EXPECT_NE(log.find("the game quit with 0"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(UpdateFolder() / "77656c636f6d65.ab"));
}

TEST_F(HostileUpdateTest, AnEndlessAnswerStopsAtTheDownloadLimit) {
  server_->SetRules(R"([{"match": "/617070636f6e666967.ab", "endless": true}])");
  const std::string log = Boot();
  EXPECT_NE(log.find("download_max_bytes"), std::string::npos) << log;
  EXPECT_NE(log.find("the manifest download failed: playing the installed content"), std::string::npos) << log;
  uintmax_t written = 0;
  for (const auto& e : fs::recursive_directory_iterator(data_))
    if (e.is_regular_file()) written += e.file_size();
  EXPECT_LE(written, 2u << 20);
}

}  // namespace
