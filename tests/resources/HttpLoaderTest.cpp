// The fail-over loader against the fault server on loopback, with frames stepped on the engine clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AssetBundle.h"
#include "engine/Application.h"
#include "engine/AssetBundleFormat.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "resources/HTTPLoader.h"
#include "startup/HostSetup.h"
#include "startup/WeakNet.h"
#include "tests/resources/HttpTestSupport.h"
#include "tests/testkit/LocalServers.h"
#include "tests/testkit/TestKit.h"

namespace fs = std::filesystem;
using engine::LogLevel;
using redoubt::HTTPLoader;
using redoubt::testing::StepUntilReal;

namespace {

// Runs HTTPLoader's static load calls against two folders of one local server, so that the
// prefixes /a and /b stand for two hosts whose files differ in content. Tests set fault rules,
// start a load and step engine_ until a callback has counted itself in answers_; the text
// received, the paths the server recorded and the captured warnings then show which host answered
// and after how many attempts. The callbacks write to fixture members or test locals, so a load
// has to be answered before its test ends. The loader's settings are static and outlive a test,
// which is why the destructor puts them back.
class HttpLoaderTest : public ::testing::Test {
 protected:
  HttpLoaderTest() {
    redoubt::InstallHost();
    testkit::WriteFile(root_ / "a/data.txt", "from a");
    testkit::WriteFile(root_ / "b/data.txt", "from b");
    server_ = std::make_unique<testkit::FaultServer>(root_.path());
  }
  // retryCount, timeout, WeakNet::simulate and the time scale are process-wide. Without this reset
  // a test that shortens the watchdog or halves the clock would change the results of the tests
  // run after it.
  ~HttpLoaderTest() override {
    HTTPLoader::retryCount = 3;
    HTTPLoader::timeout = 8000;
    redoubt::WeakNet::simulate = false;
    engine::Time::SetTimeScale(1);
  }

  // Each prefix is appended to the server's address, so an empty prefix gives the server's root as
  // a host.
  std::vector<std::string> Hosts(std::initializer_list<const char*> prefixes) const {
    std::vector<std::string> hosts;
    for (const char* p : prefixes) hosts.push_back(server_->Url(p));
    return hosts;
  }
  std::vector<std::string> RequestedPaths() const {
    std::vector<std::string> paths;
    for (const auto& r : server_->Requests()) paths.push_back(r.path);
    return paths;
  }
  // Steps until the call has answered, then a second more, so that a late second answer would show.
  void RunToAnswer() {
    // A failed ASSERT here returns from this helper only. The calling test carries on, and its own
    // expectations then run on whatever was received so far.
    ASSERT_TRUE(StepUntilReal(engine_, [&] { return answers_ > 0; }));
    const double until = engine::Time::time() + 1;
    ASSERT_TRUE(StepUntilReal(engine_, [&] { return engine::Time::time() >= until; }));
  }
  // Counts in both totals, so errors_ == 1 together with answers_ == 1 means that the error
  // callback ran once and the success callback did not run.
  HTTPLoader::Error CountError() {
    return [this] {
      ++answers_;
      ++errors_;
    };
  }

  engine::LogCapture log_;
  testkit::TempDir root_;
  testkit::TempDir data_;
  // Needs data_ to exist already, and members are built in declaration order, so it has to stay
  // below data_.
  redoubt::testing::DataFolderScope dataFolder_{data_.path()};
  std::unique_ptr<testkit::FaultServer> server_;
  // Declared after server_ and therefore destroyed before it, so the engine is gone by the time
  // the server stops.
  testkit::TestEngine engine_;
  int answers_ = 0;
  int errors_ = 0;
  std::vector<std::string> texts_;
};

TEST_F(HttpLoaderTest, AHostThatFailsEveryAttemptIsGivenUpForTheNext) {
  // The rule has no "times" limit, so it holds for all three attempts at the first host.
  server_->SetRules(R"([{"match": "/a/", "status": 503}])");
  HTTPLoader::LoadString(Hosts({"/a", "/b"}), "data.txt", std::nullopt,
                         [this](std::string text) {
                           ++answers_;
                           texts_.push_back(text);
                         },
                         CountError());
  RunToAnswer();
  EXPECT_EQ(texts_, std::vector<std::string>{"from b"});
  EXPECT_EQ(errors_, 0);
  EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/a/data.txt", "/a/data.txt", "/a/data.txt", "/b/data.txt"}));
  // One warning per failed attempt. The next line counts the same three by the address that
  // follows the separator.
  EXPECT_EQ(log_.Count(LogLevel::Warning, "503"), 3);
  EXPECT_EQ(log_.Count(LogLevel::Warning, " | " + server_->Url("/a/data.txt")), 3);
}

TEST_F(HttpLoaderTest, TheWatchdogAbandonsAStalledHostInScaledGameTimeWithAttemptsLeft) {
  server_->SetRules(R"([{"match": "/a/", "head_delay": 10}])");
  // The timeout is in milliseconds of game time: 500 is 0.5 s on the scaled clock, which takes 1.0
  // s of unscaled time at scale 0.5. The ten-second head delay is far longer than either.
  HTTPLoader::timeout = 500;
  engine::Time::SetTimeScale(0.5);
  double gameTime = 0, realTime = 0;
  HTTPLoader::LoadString(Hosts({"/a", "/b"}), "/data.txt", std::nullopt,
                         [&](std::string text) {
                           ++answers_;
                           texts_.push_back(text);
                           gameTime = engine::Time::time();
                           realTime = engine::Time::unscaledTime();
                         },
                         CountError());
  RunToAnswer();
  EXPECT_EQ(texts_, std::vector<std::string>{"from b"});
  EXPECT_EQ(errors_, 0);
  EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/a/data.txt", "/b/data.txt"}));  // one attempt at a
  EXPECT_GE(gameTime, 0.5);
  EXPECT_GE(realTime, 1.0);  // the engine's clock ran at half speed
  // Giving a host up through the watchdog logs no warning, unlike a failed attempt.
  EXPECT_EQ(log_.Count(LogLevel::Warning, ""), 0);
}

TEST_F(HttpLoaderTest, AnEmptyHostListFailsAtOnce) {
  // Covers a default-constructed host list as well as one that holds an empty vector.
  for (const HTTPLoader::Hosts& hosts : {HTTPLoader::Hosts{}, HTTPLoader::Hosts{std::vector<std::string>{}}}) {
    answers_ = errors_ = 0;
    HTTPLoader::LoadBytes(hosts, "data.txt", [this](engine::Bytes) { ++answers_; }, CountError());
    EXPECT_EQ(errors_, 1);  // synchronously, before any frame
    EXPECT_EQ(answers_, 1);
  }
  EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(HttpLoaderTest, WithoutAnApiEachHostAddressIsUsedUnchanged) {
  engine::Bytes bytes;
  HTTPLoader::LoadBytes(
      std::vector<std::string>{server_->Url("/b/data.txt")}, std::nullopt,
      [&](engine::Bytes b) {
        ++answers_;
        bytes = std::move(b);
      },
      CountError());
  RunToAnswer();
  EXPECT_EQ(engine::ToText(bytes), "from b");
  EXPECT_EQ(RequestedPaths(), std::vector<std::string>{"/b/data.txt"});
}

TEST_F(HttpLoaderTest, ARetryCountOfOneGivesEachHostOneAttempt) {
  // A rule without "match" applies to both hosts, so the load runs out of hosts and has to fail.
  server_->SetRules(R"([{"status": 500}])");
  HTTPLoader::retryCount = 1;
  HTTPLoader::LoadString(Hosts({"/a", "/b"}), "data.txt", std::nullopt, [this](std::string) { ++answers_; },
                         CountError());
  RunToAnswer();
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(answers_, 1);
  EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/a/data.txt", "/b/data.txt"}));
  EXPECT_EQ(log_.Count(LogLevel::Warning, " | "), 2);
}

TEST_F(HttpLoaderTest, AFormIsPostedUrlEncoded) {
  // The empty prefix addresses the server's root, where _echo answers with the content type and
  // the form it was sent.
  HTTPLoader::LoadString(Hosts({""}), "_echo", std::map<std::string, std::string>{{"user", "li lei"}, {"id", "7"}},
                         [this](std::string text) {
                           ++answers_;
                           texts_.push_back(text);
                         },
                         CountError());
  ASSERT_TRUE(StepUntilReal(engine_, [&] { return answers_ > 0; }));
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(errors_, 0);
  EXPECT_NE(texts_[0].find("application/x-www-form-urlencoded|"), std::string::npos) << texts_[0];
  EXPECT_NE(texts_[0].find("id=7"), std::string::npos) << texts_[0];
  // Only the part before the space is checked, because form encodings may write a space as + or as
  // %20. The fields are looked up separately, so their order does not matter.
  EXPECT_NE(texts_[0].find("user=li"), std::string::npos) << texts_[0];
}

TEST_F(HttpLoaderTest, DownloadToCreatesTheFolderAndReplacesTheFile) {
  // Neither new nor deeper exists yet, so the download has to create both levels.
  const fs::path to = data_ / "new/deeper/data.txt";
  bool done = false;
  HTTPLoader::DownloadTo(Hosts({"/a", "/b"}), "data.txt", to.string(),
                         [&] {
                           ++answers_;
                           done = true;
                         },
                         CountError());
  RunToAnswer();
  EXPECT_TRUE(done);
  EXPECT_EQ(testkit::ReadFile(to), "from a");

  // Without this reset RunToAnswer would see the first download's count and stop waiting before
  // the second one had finished.
  answers_ = 0;
  HTTPLoader::DownloadTo(Hosts({"/b"}), "data.txt", to.string(), [&] { ++answers_; }, CountError());
  RunToAnswer();
  EXPECT_EQ(testkit::ReadFile(to), "from b");
  EXPECT_EQ(errors_, 0);
}

TEST_F(HttpLoaderTest, DownloadToAPlaceThatCannotBeWrittenWarnsAndFails) {
  fs::create_directories(data_ / "taken");  // a folder where the file should go
  HTTPLoader::DownloadTo(Hosts({"/a", "/b"}), "data.txt", (data_ / "taken").string(), [&] { ++answers_; },
                         CountError());
  RunToAnswer();
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(answers_, 1);
  EXPECT_EQ(log_.Count(LogLevel::Warning, " | " + server_->Url("/a") + "/data.txt"), 1);
  EXPECT_EQ(RequestedPaths(), std::vector<std::string>{"/a/data.txt"});  // the download itself worked
  // The one entry left is the folder "taken" itself, so no partly written file stays beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_.path()), fs::directory_iterator()), 1);  // nothing left over
}

TEST_F(HttpLoaderTest, DownloadToOutsideTheDataFolderWarnsFailsAndWritesNothing) {
  testkit::TempDir outside;
  // The link lies inside the data folder but leads out of it, so comparing path text alone would
  // accept link/through.txt.
  fs::create_directory_symlink(outside.path(), data_ / "link");
  // Four ways out: a parent step, an absolute path, a symbolic link, and parent steps behind a
  // folder name. In the last, a/.. cancels out, the next .. leaves the data folder, and the file
  // would land in b beside it, which is what the final check looks for.
  for (const fs::path& to : {data_ / "../escaped.txt", outside / "absolute.txt", data_ / "link/through.txt",
                             data_ / "a/../../b/escaped.txt"}) {
    answers_ = errors_ = 0;
    // Cleared for each path, so that a warning about an earlier one cannot satisfy the check
    // below.
    log_.Clear();
    HTTPLoader::DownloadTo(Hosts({"/a"}), "data.txt", to.string(), [&] { ++answers_; }, CountError());
    RunToAnswer();
    EXPECT_EQ(errors_, 1) << to;
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "outside the data folder")) << to;
  }
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_FALSE(fs::exists(data_.path().parent_path() / "escaped.txt"));
  EXPECT_FALSE(fs::exists(data_.path().parent_path() / "b"));
}

TEST_F(HttpLoaderTest, LoadAssetBundleOpensTheBodyAndRefusesWhatIsNoBundle) {
  engine::BundleWriter writer("ui.ab");
  writer.Add("greeting", engine::AssetKind::Text, engine::ToBytes("hello"));
  ASSERT_TRUE(writer.WriteFile(root_ / "b/ui.ab"));
  std::shared_ptr<engine::AssetBundle> bundle;
  HTTPLoader::LoadAssetBundle(
      Hosts({"/b"}), "ui.ab",
      [&](std::shared_ptr<engine::AssetBundle> b) {
        ++answers_;
        bundle = std::move(b);
      },
      CountError());
  RunToAnswer();
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->Contains("greeting"));
  bundle->Unload(true);

  answers_ = 0;
  // data.txt arrives without trouble but holds plain text, so the failure comes from opening the
  // body and not from the transfer.
  HTTPLoader::LoadAssetBundle(Hosts({"/a"}), "data.txt", [&](std::shared_ptr<engine::AssetBundle>) { ++answers_; },
                              CountError());
  RunToAnswer();
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(answers_, 1);
  // A single warning, although three attempts are allowed.
  EXPECT_EQ(log_.Count(LogLevel::Warning, server_->Url("/a/data.txt")), 1);
}

TEST_F(HttpLoaderTest, TheWeakNetworkDelayHoldsTheAnswerBackAndCountsAgainstTheWatchdog) {
  redoubt::WeakNet::simulate = true;
  std::vector<double> delays;
  for (int i = 0; i < 6; ++i) {
    answers_ = 0;
    const double start = engine::Time::time();
    HTTPLoader::LoadString(Hosts({"/b"}), "data.txt", std::nullopt,
                           [&](std::string) {
                             ++answers_;
                             delays.push_back(engine::Time::time() - start);
                           },
                           CountError());
    ASSERT_TRUE(StepUntilReal(engine_, [&] { return answers_ > 0; }));
  }
  ASSERT_EQ(delays.size(), 6u);
  double longest = 0;
  for (double d : delays) {
    // The longest delay of 3 s plus half a second for the transfer and the frames.
    EXPECT_LE(d, 3.5);
    longest = std::max(longest, d);
  }
  // If the draws are uniform, all six fall at or below 0.2 s with a chance of (0.2 / 3)^6, about
  // one in eleven million.
  EXPECT_GT(longest, 0.2);  // six draws from 0..3 s

  // A watchdog shorter than the delay gives the host up while the answer is held back: pick a seed
  // whose first draw is over a second, so the half-second watchdog fires inside the delay.
  uint32_t seed = 1;
  for (;; ++seed) {
    engine::Random::InitState(seed);
    if (engine::Random::Range(0.0f, 3.0f) > 1.0f) break;
  }
  // The search above used up the draw it tested. Seeding again makes the loader's first draw the
  // same value, over 1 s.
  engine::Random::InitState(seed);
  HTTPLoader::timeout = 500;
  answers_ = errors_ = 0;
  HTTPLoader::LoadString(Hosts({"/b"}), "data.txt", std::nullopt, [&](std::string) { ++answers_; }, CountError());
  RunToAnswer();
  // There is only one host, so giving it up ends the load with an error.
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(answers_, 1);
}

}  // namespace
