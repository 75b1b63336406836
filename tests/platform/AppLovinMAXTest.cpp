// Ads against the simulated network: reports come from the network's thread (or from threads of the
// test) and must reach the unit map and the scripts only on the frame loop, in order.
#include <gtest/gtest.h>

#include <thread>

#include "bind/LuaServer.h"
#include "engine/Log.h"
#include "platform/PlatformClasses.h"
#include "platform/TovrimaSDK_AppLovinMAX.h"
#include "platform/sim/SimulatedAdNetwork.h"
#include "startup/HostSetup.h"
#include "startup/SingtonMng.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using Strings = std::vector<std::string>;
using Type = TovrimaSDK_AppLovinMAXVideoType;

namespace {

// Drives the ad wrapper against a simulated network and checks when each report takes effect. A
// load enters its unit in videoMap at once, while the network's answers wait until a frame is
// stepped, which is when the map changes and the callbacks run. The fixture installs the host and
// steps a frame before asking for the wrapper, and its recorders collect ads, errors and play
// events for comparison. The tests go from a normal show through failures, late reports and
// teardown to reports racing from four threads, the revenue text and the script binding.
class AppLovinMAXTest : public ::testing::Test {
 protected:
  AppLovinMAXTest() {
    InstallHost();
    test.Step();
    ads = TovrimaSDK_AppLovinMAX::instance();
  }
  sim::SimulatedAdNetwork& network() { return sim::SimulatedAdNetwork::Current(); }
  // Lets the network answer everything asked so far, then runs one frame.
  void Pump() {
    // Drain has to come first: it leaves the answers waiting for the frame loop, and the step then
    // delivers them. The other way round they would sit until some later frame.
    network().Drain();
    test.Step();
  }
  void Start() {
    // The flag turns true only if the callback ran and ran on the fixture's thread, so one check
    // covers both.
    ads->Init([this] { finishedOnFrameLoop = std::this_thread::get_id() == mainThread; });
    Pump();
    // A fatal assertion needs a function returning void, so this helper and Load-like steps around
    // it report through members, not return values.
    ASSERT_TRUE(ads->adSDKInitComplete);
  }
  // Loads `id`, recording what reaches the scripts.
  void Load(const std::string& id, Type type = Type::Reward) {
    // An error is stored as message, space, code: "No Fill" with 204 becomes "No Fill 204". Both
    // callbacks capture the fixture, so they must not run after it is gone.
    ads->LoadAd(
        id, type, [this](std::shared_ptr<TovrimaSDK_AppLovinMax_VideoNative> v) { loaded.push_back(v); },
        [this](std::string message, int code) { errors.push_back(message + " " + std::to_string(code)); });
  }
  TovrimaSDK_AppLovinMax_VideoNative::PlayCallback Recorder() {
    // The thread check is an EXPECT, so an event from the wrong thread is reported and still
    // recorded, which keeps the order comparison meaningful.
    return [this](std::string e) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread) << e;
      events.push_back(e);
    };
  }

  testkit::TestEngine test;
  engine::LogCapture log;
  TovrimaSDK_AppLovinMAX* ads = nullptr;
  // Taken while the fixture is built, on the thread that later calls Step, so code run by the
  // frame loop compares equal to it.
  std::thread::id mainThread = std::this_thread::get_id();
  bool finishedOnFrameLoop = false;
  std::vector<std::shared_ptr<TovrimaSDK_AppLovinMax_VideoNative>> loaded;
  Strings errors;
  Strings events;
};

TEST_F(AppLovinMAXTest, LoadingBeforeTheNetworkIsReadyIsRefusedAndReadinessArrivesOnTheFrameLoop) {
  EXPECT_EQ(ads->gameObject()->name(), "SDK_AppLovinMAX");
  Load("u1");
  // No Pump is needed before this check: the refusal is answered inside LoadAd itself.
  EXPECT_EQ(errors, (Strings{"Not Init -1"}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "TovrimaSDK_AppLovinMAX 尚未初始化完成"));
  EXPECT_TRUE(network().Requests().empty());
  // A refused load must leave no entry behind, or a later load of the same id would be taken for
  // one in progress.
  EXPECT_TRUE(ads->videoMap.empty());

  // A counter, not a flag, so that a second call in the extra frame below would show.
  int finishes = 0;
  ads->Init([&] { ++finishes; });
  network().Drain();
  EXPECT_TRUE(network().initialised());
  EXPECT_FALSE(ads->adSDKInitComplete) << "the network's report waits for the frame loop";
  EXPECT_EQ(finishes, 0);
  test.Step();
  EXPECT_TRUE(ads->adSDKInitComplete);
  EXPECT_EQ(finishes, 1);
  Pump();
  EXPECT_EQ(finishes, 1);
}

TEST_F(AppLovinMAXTest, AWatchedRewardedVideoReportsEveryEventInOrderAndFreesItsUnit) {
  Start();
  EXPECT_TRUE(finishedOnFrameLoop);
  Load("u1");
  // The first load is still unanswered here, so the second is refused at once with -2 and the
  // first goes on undisturbed.
  Load("u1");
  EXPECT_EQ(errors, (Strings{"Already in progress -2"}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "TovrimaSDK_AppLovinMAX Already Exist"));
  Pump();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->id, "u1");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[TovrimaSDK_AppLovinMAX] OnAdLoadEvent {\"adUnitId\":\"u1\""));
  Load("u1");
  EXPECT_EQ(errors.size(), 2u) << "a loaded, unshown ad stays busy";

  loaded[0]->Play(Recorder(), "shop");
  Pump();
  // One Pump carries the whole show. The revenue event packs its name, the amount and the network
  // into one comma-separated text.
  EXPECT_EQ(events, (Strings{"OnShow", "Revenue,0.0125,SimNetwork", "RewardVerify", "Paid", "Close"}));
  // Five of this test's calls reach the wrapper by now, but the two refused loads never got to the
  // network: one load and one show remain.
  EXPECT_EQ(network().Requests(), (Strings{"load rewarded u1", "show rewarded u1"}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[TovrimaSDK_AppLovinMAX] PlayEvent Close"));
  EXPECT_TRUE(ads->videoMap.empty());
  // The id is reused with another type; the entry must take the type of the new request and keep
  // nothing of the closed ad.
  Load("u1", Type::FullScreen);
  EXPECT_EQ(errors.size(), 2u) << "free again after the close";
  EXPECT_EQ(ads->videoMap.at("u1")->type, Type::FullScreen);
}

TEST_F(AppLovinMAXTest, FailuresReachTheRightCallbackAndFreeTheUnit) {
  Start();
  // Load failures arrive through the error callback and leave nothing to play, so their events
  // stay empty. A display failure comes after a good load, so it arrives as the play event "Error"
  // and errors stays empty.
  struct Case {
    const char* name;
    Type type;
    sim::AdPlan plan;
    Strings errors;
    Strings events;  // after Play
  };
  sim::AdPlan noFill, networkError, brokenShow, closedEarly, clicked;
  noFill.loadFailure = {{204, "No Fill"}};
  networkError.loadFailure = {{-1009, "network error"}};
  brokenShow.displayFailure = "renderer died";
  // The two switches each take one event away: without watchedToEnd there is no RewardVerify,
  // without reportsPaid no Paid, which leaves OnShow, Revenue and Close.
  closedEarly.watchedToEnd = false;
  closedEarly.reportsPaid = false;
  clicked.clicked = true;
  // The sum is not the double nearest to 0.3, so its text needs 17 digits to read back as the same
  // value.
  clicked.revenue = 0.1 + 0.2;
  clicked.network = "Other";
  const Case cases[] = {
      {"no fill", Type::Reward, noFill, {"No Fill 204"}, {}},
      {"network error", Type::FullScreen, networkError, {"network error -1009"}, {}},
      {"display failure", Type::RewardFullScreen, brokenShow, {}, {"Error"}},
      {"closed before the reward", Type::Reward, closedEarly, {}, {"OnShow", "Revenue,0.0125,SimNetwork", "Close"}},
      {"interstitial, clicked", Type::FullScreen, clicked, {}, {"OnShow", "Revenue,0.30000000000000004,Other", "Click", "Paid", "Close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    events.clear();
    loaded.clear();
    // The case name doubles as the unit id, so each plan touches its own unit and the log checks
    // after the loop can find "no fill" as an id.
    network().SetPlan(c.name, c.plan);
    Load(c.name, c.type);
    Pump();
    EXPECT_EQ(errors, c.errors);
    if (!loaded.empty()) {
      loaded[0]->Play(Recorder(), "");
      Pump();
    }
    EXPECT_EQ(events, c.events);
    // Checked for every row, since each way an ad can end has to give the unit back.
    EXPECT_FALSE(ads->videoMap.count(c.name)) << "the unit is free again";
  }
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[TovrimaSDK_AppLovinMAX] OnAdLoadFailedEvent no fill No Fill"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[TovrimaSDK_AppLovinMAX] OnAdFailedToDisplayEvent renderer died"));
}

TEST_F(AppLovinMAXTest, ReportsForAForgottenUnitReachNoCallback) {
  Start();
  Load("u1");
  Pump();
  ASSERT_EQ(loaded.size(), 1u);
  loaded[0]->Play(Recorder(), "");
  Pump();
  // A click arriving after the close finds no unit in the map. It must end as a logged error and
  // not reach the recorder, whose last event stays "Close".
  network().Fire([](const sim::AdEvents& e) { e.clicked("u1"); });
  Pump();
  EXPECT_EQ(events.back(), "Close") << "nothing after the close";
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[TovrimaSDK_AppLovinMAX] could not find the unit u1"));

  Load("u2");
  Pump();
  loaded.back()->Dispose();
  EXPECT_TRUE(ads->videoMap.empty());
  // The vector still owns the ad, so the object is alive; Dispose has only removed its unit from
  // the map, and with it the way for reports to reach the callback.
  loaded.back()->Play(Recorder(), "");
  Pump();
  EXPECT_EQ(events.back(), "Close") << "a disposed ad reports to no one";
}

TEST_F(AppLovinMAXTest, TearingDownTheRegistryForgetsEveryUnit) {
  Start();
  Load("a");
  Load("b");
  EXPECT_EQ(ads->videoMap.size(), 2u);
  SingtonMng::Destroy();
  test.Step();
  EXPECT_TRUE(ads->videoMap.empty());
  EXPECT_EQ(TovrimaSDK_AppLovinMAX::instance(), ads) << "the ad wrapper is persistent";
  // Start is not called again: an empty error list shows both that the wrapper still counts as
  // initialised and that "a" is no longer busy.
  Load("a");
  EXPECT_TRUE(errors.empty());
}

// Closes and reloads race: reports for many units from four threads while the frame loop loads.
TEST_F(AppLovinMAXTest, ReportsFromManyThreadsArriveOnTheFrameLoopInOrderPerUnit) {
  Start();
  constexpr int kUnits = 8, kRounds = 50;
  // Filled only by callbacks on the frame loop, which is why it needs no lock although four
  // threads send reports.
  std::map<std::string, Strings> seen;
  auto subscribed = network().Subscribed();
  for (int round = 0; round < kRounds; ++round) {
    for (int u = 0; u < kUnits; ++u) {
      std::string id = "u" + std::to_string(u);
      // A unit not yet closed is still in the map, and loading it again would be refused.
      if (ads->videoMap.count(id)) continue;
      ads->LoadAd(id, Type::Reward, nullptr, nullptr);
      // Setting the callback directly skips Play, so the network starts no show of its own and the
      // events come from the threads below. The entry exists because LoadAd adds it before
      // returning; id is captured by value because the loop variable is gone when events arrive.
      ads->videoMap[id]->playCallback = [&seen, id, this](std::string e) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        seen[id].push_back(e);
      };
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        // Thread 1 takes u1 and u5, thread 2 takes u2 and u6. Each unit is reported by one thread
        // per round, without which its order would be undefined.
        for (int u = t; u < kUnits; u += 4) {
          std::string id = "u" + std::to_string(u);
          subscribed.displayed(id, 0.5, "N");
          subscribed.clicked(id);
          subscribed.hidden(id);
        }
      });
    test.Step();  // the frame loop runs while the reports come in
    // Joining before the next steps means every report of the round has been handed over, so those
    // frames can deliver what the first one missed.
    for (auto& th : threads) th.join();
    test.Step(2);
  }
  network().Drain();
  test.Step();
  const Strings once = {"OnShow", "Revenue,0.5,N", "Click", "Close"};
  for (int u = 0; u < kUnits; ++u) {
    const Strings& got = seen["u" + std::to_string(u)];
    // Whole sequences only: event 5 must equal once[5 % 4], the revenue. Zero events would pass
    // this too, hence the lower bound after the loop.
    ASSERT_EQ(got.size() % once.size(), 0u);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], once[i % once.size()]) << "unit " << u << " event " << i;
    EXPECT_GE(got.size(), once.size());
  }
}

TEST(AppLovinMAXRevenue, TheShortestTextThatReadsBackWithAPoint) {
  // 1.0 gives "1" without decimals, small values switch to an exponent, and 0.1 + 0.2 keeps its 17
  // digits because "0.3" would read back as a different double.
  const std::pair<double, const char*> cases[] = {
      {0.0125, "0.0125"}, {1.0, "1"}, {0.1 + 0.2, "0.30000000000000004"}, {1e-7, "1e-07"}, {12.5, "12.5"}, {0.0, "0"}};
  for (auto [value, text] : cases) EXPECT_EQ(TovrimaSDK_AppLovinMAX::RevenueText(value), text);
}

TEST_F(AppLovinMAXTest, ScriptsLoadAndPlayARewardedVideo) {
  RegisterPlatformClasses();
  auto lua = std::make_unique<bind::LuaServer>();
  lua->Init();
  // The early load runs before Init and is refused at once, so its entry comes first in the list.
  // Lua joins msg and code without a space: "Not Init-1".
  ASSERT_TRUE(lua->RunString(R"LUA(
    seen = {}
    local ads = TovrimaSDK_AppLovinMAX.instance
    assert(TovrimaSDK_AppLovinMAX.receiver == "SDK_AppLovinMAX")
    ads:LoadAd("early", TovrimaSDK_AppLovinMAXVideoType.Reward, nil, function(msg, code) seen[#seen + 1] = msg .. code end)
    ads:Init(function() seen[#seen + 1] = "ready" end)
  )LUA", "=ads")) << lua->lastError();
  Pump();
  // The global seen survives from the previous chunk, but the local ads does not and is fetched
  // again.
  ASSERT_TRUE(lua->RunString(R"LUA(
    local ads = TovrimaSDK_AppLovinMAX.instance
    assert(ads.adSDKInitComplete)
    ads:LoadAwardVideo("r1", "pid", "gold", 10, "", function(ad)
      assert(ad.id == "r1" and ad.type == TovrimaSDK_AppLovinMAXVideoType.Reward)
      ad:Play(function(e) seen[#seen + 1] = e end, "shop")
    end, nil)
  )LUA", "=ads")) << lua->lastError();
  // Two rounds are needed: the first delivers the load, whose callback calls Play, and that show
  // is asked for after the round's Drain, so its events come with the second.
  Pump();
  Pump();
  ASSERT_TRUE(lua->RunString(R"LUA(
    assert(table.concat(seen, "|") == "Not Init-1|ready|OnShow|Revenue,0.0125,SimNetwork|RewardVerify|Paid|Close", table.concat(seen, "|"))
  )LUA", "=ads")) << lua->lastError();
}

}  // namespace
