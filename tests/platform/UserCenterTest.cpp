// User-center tracking: the signature, the configuration asset, and real posts to the demo's
// tracking endpoint on loopback, which checks the field order and recomputes the signature.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/Application.h"
#include "engine/AuthoredValues.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "platform/TovrimaUserCenter.h"
#include "resources/CryptographHelper.h"
#include "startup/BootScene.h"
#include "tests/testkit/LocalServers.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
namespace fs = std::filesystem;

namespace {

// Fixture with a private folder tree for the assets, the streaming files and the data. The app id
// and the client key are static members of TovrimaUserCenter and would outlive a test, so they are
// emptied both before and after each one.
class UserCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::UseDevSettings();
    InstallGame();
    auto& info = engine::Application::info();
    info.streamingAssetsPath = root.path() / "StreamingAssets";
    info.resourcesPath = root.path() / "Resources";
    info.persistentDataPath = root.path() / "data";
    fs::create_directories(info.persistentDataPath);
    // The asset carries only the app id; the client key has to come from the development settings
    // chosen above.
    testkit::WriteFile(root.path() / "Resources/TovrimaUserCenterConfig.asset",
                       R"({"class": "TovrimaUserCenter", "values": {"_appid": "test-app"}})");
    TovrimaUserCenter::appid = std::string();
    TovrimaUserCenter::clientkey = std::string();
  }
  void TearDown() override {
    TovrimaUserCenter::appid = std::string();
    TovrimaUserCenter::clientkey = std::string();
  }
  void WriteVer(const nlohmann::json& ver) { testkit::WriteFile(root.path() / "StreamingAssets/ver.txt", ver.dump()); }
  // Frames of 1/60 s that also take real time: the loader's watchdog counts game time, and the
  // endpoint is a real process that answers in real time.
  bool StepUntilReport() {
    // Either outcome ends the wait, so callers must check which one was logged. An old report
    // would end it at once, so the log has to be cleared between two posts. The limit of 3000
    // rounds is 50 s of game time and at least 6 s of real time.
    for (int i = 0; i < 3000; ++i) {
      if (log.Contains(engine::LogLevel::Info, "Report:") || log.Contains(engine::LogLevel::Error, "Report Error"))
        return true;
      test.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Declared first, so the folder is removed only after the engine and the log capture are gone.
  testkit::TempDir root;
  engine::LogCapture log;
  testkit::TestEngine test;
};

TEST_F(UserCenterTest, TheSignatureIsTheKeyAndTheValuesInKeyOrder) {
  TovrimaUserCenter::appid = "b";
  TovrimaUserCenter::clientkey = "K";
  // Deliberately out of key order and without an app id, so AppendSig has to sort and to add the
  // id itself.
  TovrimaUserCenter::Fields fields = {{"zeta", "c"}, {"alpha", "a"}, {"timestamp", "17"}};
  TovrimaUserCenter::AppendSig(fields);
  // Keys in order: alpha (a), appid (b), timestamp (17), zeta (c); the key names never enter it.
  EXPECT_EQ(fields.back(), (std::pair<std::string, std::string>{"sig", CryptographHelper::Md5String("Kab17c")}));
  // Index 2 also shows that the sorting leaves the caller's fields in their places.
  EXPECT_EQ(fields[2].second, "17") << "a timestamp already there is kept";
  // The three given fields plus appid and sig.
  EXPECT_EQ(fields.size(), 5u);
}

TEST_F(UserCenterTest, TheConfigurationAssetIsReadOnceAndTheKeyComesFromTheSettings) {
  TovrimaUserCenter::TryInit();
  EXPECT_EQ(TovrimaUserCenter::appid, "test-app");
  EXPECT_EQ(TovrimaUserCenter::clientkey, engine::Settings::Current().Text("user_center_client_key"));
  // With the asset gone, a second read could not find the app id again.
  fs::remove(root.path() / "Resources/TovrimaUserCenterConfig.asset");
  TovrimaUserCenter::TryInit();
  EXPECT_EQ(TovrimaUserCenter::appid, "test-app") << "not read again";
}

TEST_F(UserCenterTest, ThePostReachesTheEndpointInFieldOrderWithAValidSignature) {
  // The endpoint gets the development settings too, so both sides sign with the same key.
  testkit::ChildProcess endpoint({"python3", (testkit::SourceDir() / "demo/tracking_server.py").string(), "--settings",
                                  (testkit::SourceDir() / "config/dev-settings.json").string()},
                                 true);
  // rfind with position 0 matches only a prefix. The line has the form "PORT n", so substr(5)
  // below leaves the number.
  ASSERT_EQ(endpoint.firstLine().rfind("PORT ", 0), 0u) << endpoint.firstLine();
  int port = std::stoi(endpoint.firstLine().substr(5));
  ASSERT_TRUE(testkit::WaitForPort(port, 5));
  // nlohmann::json reads the inner braces as an array, so logdata_url becomes a list with one
  // address, the form the client requires.
  WriteVer({{"logdata_url", {"http://127.0.0.1:" + std::to_string(port)}}});

  // Nothing has called TryInit in this test: TrackPreLogin loads the app id and key on its own.
  TovrimaUserCenter::TrackPreLogin("Begin", 0, "", "");
  // Logged within the call, before any frame; the answer arrives only while StepUntilReport runs
  // frames.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "post:Begin"));
  ASSERT_TRUE(StepUntilReport());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, R"(Report:{"code": 0})")) << "the endpoint accepted it";

  // A client that signs with another key is turned away by the same endpoint.
  log.Clear();
  // The key is already loaded, so the next call keeps this one instead of reading the settings
  // again.
  TovrimaUserCenter::clientkey = "not-the-shared-key";
  TovrimaUserCenter::TrackPreLogin("Begin", 1, "x", "y");
  ASSERT_TRUE(StepUntilReport());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Report Error"));
}

TEST_F(UserCenterTest, WithoutALogAddressNothingIsSent) {
  struct Case {
    const char* name;
    std::string ver;  // empty: no ver.txt at all
    const char* logged;
  };
  for (const Case& c : {Case{"no key", R"({"channel": "x"})", "ver.txt has no \"logdata_url\""},
                        Case{"empty list", R"({"logdata_url": []})", "\"logdata_url\" of ver.txt is an empty list"},
                        Case{"not a list", R"({"logdata_url": "http://x"})", "\"logdata_url\" of ver.txt is not a list"},
                        Case{"no file", "", "ver.txt cannot be read"}}) {
    SCOPED_TRACE(c.name);
    // Removes the previous round's file, which the last case relies on. In the first round there
    // is none, and remove then just returns false.
    fs::remove(root.path() / "StreamingAssets/ver.txt");
    if (!c.ver.empty()) testkit::WriteFile(root.path() / "StreamingAssets/ver.txt", c.ver);
    log.Clear();
    TovrimaUserCenter::TrackPreLogin("Begin", 0, "", "");
    EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "post:"));
    // Exactly one entry, so each cause is reported once and nothing else is logged. The log is
    // cleared in every round for this count.
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries().front().level, engine::LogLevel::Error);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged)) << log.Entries().front().text;
  }
}

}  // namespace
