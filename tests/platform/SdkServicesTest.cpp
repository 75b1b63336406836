// Attribution, crash reports, notifications and haptics against their simulated services, and the
// local-time conversions across daylight-saving changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "bind/LuaServer.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "platform/PlatformClasses.h"
#include "platform/TovrimaSDK_Adjust.h"
#include "platform/TovrimaSDK_Bugly.h"
#include "platform/TovrimaSDK_LocalNotification.h"
#include "platform/VibrationController.h"
#include "platform/sim/SimulatedAttribution.h"
#include "platform/sim/SimulatedCrashReports.h"
#include "platform/sim/SimulatedDevice.h"
#include "startup/HostSetup.h"
#include "tests/platform/RecordingAndroidSide.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using Strings = std::vector<std::string>;

namespace {

// The process's zone for one scope, by POSIX rules (no zone database needed).
class UseZone {
 public:
  // Keeps the present TZ, if there is one, and puts the given rules in its place. The tzset call
  // makes the C library read the variable again; without it, conversions could go on with the zone
  // loaded before. The change holds for the whole process, so these scopes must end in the reverse
  // order of their start.
  explicit UseZone(const char* rules) {
    if (const char* tz = std::getenv("TZ")) previous_ = tz;
    setenv("TZ", rules, 1);
    tzset();
  }
  ~UseZone() {
    // Here previous_ is empty when TZ was not set. The variable is then removed, since an empty TZ
    // is not the same as none.
    if (previous_.empty()) unsetenv("TZ");
    else setenv("TZ", previous_.c_str(), 1);
    tzset();
  }

 private:
  std::string previous_;
};

// POSIX offsets count westward, so CET-1 is UTC+1. Summer time runs from the last Sunday in March,
// at the default 02:00, to the last Sunday in October at 03:00 local time.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// UTC-5 in winter. Summer time runs from the second Sunday in March to the first Sunday in
// November, both at the default 02:00.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

class SdkServicesTest : public ::testing::Test {
 protected:
  SdkServicesTest() {
    InstallHost();
    test.Step();
  }
  ~SdkServicesTest() override {  // the wrappers' statics outlive an engine
    // Registering the channel in one test would otherwise leave its id behind, and the script test
    // expects "default". Extras left behind would likewise go out with the next crash report.
    TovrimaSDK_LocalNotificationV2::channelID = "default";
    BuglyHelper::extras.clear();
  }
  testkit::TestEngine test;
  testkit::UseRecordingAndroidSide android;
  engine::LogCapture log;
};

TEST(LocalTime, ConversionsFollowTheZoneRulesInForceAtEachInstant) {
  struct Case {
    const char* zone;
    int64_t t;
    int y, mo, d, h, mi, s;
  };
  // Each row pairs an instant in Unix seconds with the wall clock it must show. The changes are
  // tested from both sides: 1711846799 shows 01:59:59 in Berlin, and one second later the clock
  // shows 03:00:00.
  const Case cases[] = {
      {kBerlin, 0, 1970, 1, 1, 1, 0, 0},
      {kBerlin, 1711846799, 2024, 3, 31, 1, 59, 59},   // last second of winter time
      {kBerlin, 1711846800, 2024, 3, 31, 3, 0, 0},     // 02:00 is skipped
      {kBerlin, 1719835200, 2024, 7, 1, 14, 0, 0},     // summer: UTC+2, not the epoch's +1
      {kBerlin, 1729990799, 2024, 10, 27, 2, 59, 59},  // first pass through 02:xx
      {kBerlin, 1729990800, 2024, 10, 27, 2, 0, 0},    // the repeated hour
      {kNewYork, 0, 1969, 12, 31, 19, 0, 0},
      {kNewYork, 1710053999, 2024, 3, 10, 1, 59, 59},
      {kNewYork, 1710054000, 2024, 3, 10, 3, 0, 0},
      {kNewYork, 1730613599, 2024, 11, 3, 1, 59, 59},
      {kNewYork, 1730613600, 2024, 11, 3, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.t));
    // The zone lasts for one pass of the loop, so each case starts from the process's own setting.
    UseZone zone(c.zone);
    DateTime dt = TovrimaSDK_LocalNotificationV2::GetTime(c.t);
    EXPECT_EQ((std::vector<int>{dt.Year, dt.Month, dt.Day, dt.Hour, dt.Minute, dt.Second}),
              (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s}));
    // In Berlin 02:00:00 on 27 October comes twice, at 1729987200 and at 1729990800. The six
    // fields are the same both times, so the value from GetTime must carry something more to
    // convert back to the right one. The loop below goes through both passes of that hour.
    EXPECT_EQ(TovrimaSDK_LocalNotificationV2::ConvertDateTimeInt(dt), c.t);
    EXPECT_EQ(TovrimaSDK_LocalNotification::ConvertDateTimeInt(TovrimaSDK_LocalNotification::GetTime(c.t)), c.t);
  }
  // Every minute across both changes of both zones converts back.
  for (const char* rules : {kBerlin, kNewYork}) {
    // All four instants are tried in both zones, so two of them fall on ordinary days there. The
    // range is two hours each side, and steps of 59 seconds make the seconds field vary as well.
    UseZone zone(rules);
    for (int64_t change : {int64_t{1711846800}, int64_t{1729990800}, int64_t{1710054000}, int64_t{1730613600}})
      for (int64_t t = change - 7200; t <= change + 7200; t += 59)
        ASSERT_EQ(TovrimaSDK_LocalNotificationV2::ConvertDateTimeInt(TovrimaSDK_LocalNotificationV2::GetTime(t)), t) << rules;
  }
  // A wall-clock time made by scripts takes the offset in force then.
  UseZone zone(kBerlin);
  // 14:00 in July is two hours ahead of UTC and 12:00 in January only one, so the same code has to
  // subtract 7200 seconds here and 3600 in the next line.
  EXPECT_EQ(DateTime(2024, 7, 1, 14, 0, 0).ToUnix(), 1719835200);
  EXPECT_EQ(DateTime(2024, 1, 15, 12, 0, 0).ToUnix(), 1705316400);
}

TEST_F(SdkServicesTest, NotificationsAreScheduledOnTheAppChannelAtTheirInstant) {
  auto& service = sim::SimulatedNotifications::Current();
  // The channel id is made from this identifier, with the dots turned into underscores.
  engine::Application::info().identifier = "com.redoubt.game";
  UseZone zone(kBerlin);
  const int64_t now = std::time(nullptr);
  // Sent while channelID is still "default", a channel the service does not know. It is refused,
  // and the refusal is looked for in the log below.
  TovrimaSDK_LocalNotificationV2::NotificationMessage("early", "before the channel", now + 60, false);
  TovrimaSDK_LocalNotificationV2::RegisterNotificationChannel();
  EXPECT_EQ(TovrimaSDK_LocalNotificationV2::channelID, "com_redoubt_game");
  // Drain lets the service work through its requests; its channels are read only after that.
  service.Drain();
  ASSERT_EQ(service.Channels().count("com_redoubt_game"), 1u);
  EXPECT_EQ(service.Channels()["com_redoubt_game"].importance, 4);
  EXPECT_EQ(service.Channels()["com_redoubt_game"].description, "Generic notifications");

  // One second in the past: the call is logged but must leave nothing scheduled.
  TovrimaSDK_LocalNotificationV2::RealNotificationMessage("past", "gone", DateTime::FromUnix(now - 1), false);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "RealNotificationMessage past gone"));
  // 200 days are 17,280,000 seconds, added to the instant and not to the wall clock, so the offset
  // may differ between now and then.
  const int64_t inSummer = now + 200 * 86400;  // whatever the season now, one of them is in the other
  TovrimaSDK_LocalNotificationV2::NotificationMessage("daily", "Your troops are ready", inSummer, true);
  TovrimaSDK_LocalNotificationV2::NotificationMessage("once", "Come back", now + 3600, false);
  service.Drain();
  EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "notification daily")) << "the status reaches the frame loop";
  test.Step();
  const auto scheduled = service.Scheduled();
  // The list keeps the order of asking, not of firing: the daily one, 200 days away, stands before
  // the one due in an hour.
  ASSERT_EQ(scheduled.size(), 2u) << "a second in the past schedules nothing, nor does an unknown channel";
  EXPECT_EQ(scheduled[0].fireAt, inSummer) << "no hour lost to daylight-saving time";
  EXPECT_TRUE(scheduled[0].repeatDaily);
  EXPECT_EQ(scheduled[0].title, engine::Application::productName());
  EXPECT_EQ(scheduled[0].text, "Your troops are ready");
  EXPECT_EQ(scheduled[1].channel, "com_redoubt_game");
  EXPECT_FALSE(scheduled[1].repeatDaily);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "notification early at " + std::to_string(now + 60) + ": Unknown channel default"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "notification daily at " + std::to_string(inSummer) + ", daily: Scheduled"));
  TovrimaSDK_LocalNotificationV2::CleanNotification();
  service.Drain();
  EXPECT_TRUE(service.Scheduled().empty());
}

TEST_F(SdkServicesTest, TheAuthorizationCheckAnswersAfterAFrameWithTheActualState) {
  std::vector<bool> answers;
  auto& service = sim::SimulatedNotifications::Current();
  auto into = [&](bool allowed) { answers.push_back(allowed); };
  // The service still allows notifications at this call, but the state is read a frame later, when
  // the next line has already changed it.
  TovrimaSDK_LocalNotificationV2::CheckNotificationAuthorization(into);
  service.SetAuthorized(false);
  TovrimaSDK_LocalNotificationV2::CheckNotificationAuthorization(into);
  EXPECT_TRUE(answers.empty()) << "not in the calling frame";
  // The comma drops the result of Drain and leaves the count as the condition. Draining on each
  // pass is needed because the question goes out only after a frame and its answer then comes back
  // from the service.
  ASSERT_TRUE(test.StepUntil([&] { return service.Drain(), answers.size() == 2; }, 10));
  EXPECT_EQ(answers, (std::vector<bool>{false, false})) << "asked after the frame it waits";
  service.SetAuthorized(true);
  TovrimaSDK_LocalNotificationV2::CheckNotificationAuthorization(into);
  test.Step();
  EXPECT_EQ(answers.size(), 2u) << "it waits one frame first";
  ASSERT_TRUE(test.StepUntil([&] { return service.Drain(), answers.size() == 3; }, 10));
  EXPECT_TRUE(answers[2]);
}

TEST_F(SdkServicesTest, ImpactStrengthsAndTheHapticsLifetime) {
  auto& haptics = sim::SimulatedHaptics::Current();
  VibrationController* vibration = VibrationController::instance();
  // 1 is light and 2 is medium; every other value tried, 0, 3 and -1, plays as heavy.
  for (int pow : {1, 2, 0, 3, -1}) vibration->Impact(pow);
  vibration->Vibrate();
  haptics.Drain();
  EXPECT_TRUE(haptics.initialised());
  EXPECT_EQ(haptics.Played(), (Strings{"light", "medium", "heavy", "heavy", "heavy", "vibrate"}));
  // Destroyed at once and not at the end of the frame, so the shutdown can be checked right after
  // a Drain, with no step.
  engine::Object::DestroyImmediate(vibration->gameObject());
  haptics.Drain();
  EXPECT_FALSE(haptics.initialised());
}

TEST_F(SdkServicesTest, CrashReportsReachTheCollectorStampedWithTheBuildsIdentity) {
  // The device id is asked of the Android side, so its answer must be ready before Init; the
  // report below carries it.
  android->Answer("getDeviceId", std::string("dev-7"));
  auto& service = sim::SimulatedCrashReports::Current();
  BuglyHelper::ReportException("Early", "before the start", "");
  // Extras set before the start are kept in a static map and handed over by Init, which empties
  // it. Setting the same key again replaces the value, so only "s2" reaches the report.
  BuglyHelper::SetExtra("server", "s1");
  BuglyHelper::SetExtra("server", "s2");
  BuglyHelper::Init("0123456789");
  EXPECT_EQ(TovrimaSDK_Bugly::instance()->gameObject()->name(), "SDK_Bugly");
  EXPECT_TRUE(BuglyHelper::extras.empty());
  BuglyHelper::SetUserId("player-9");
  BuglyHelper::SetScene(7);
  BuglyHelper::AddSceneData("map", "north");
  BuglyHelper::ReportException("NilRef", "attempt to index nil", "main.lua:3");
  // The thread is joined straight away, so its crash is surely the last report.
  std::thread([] { BuglyHelper::TestNativeCrash(); }).join();  // the service takes calls from any thread
  service.Drain();

  EXPECT_TRUE(service.started());
  EXPECT_FALSE(service.debug());
  EXPECT_EQ(service.Dropped(), 1) << "a report before the start goes nowhere";
  const Strings calls = service.Calls();
  ASSERT_GE(calls.size(), 6u);
  // Positions are checked because the order matters: debug mode is set before the start, and the
  // log line and the channel come after it.
  EXPECT_EQ(calls[1], "debug off");
  EXPECT_EQ(calls[3], "start 0123456789");
  EXPECT_EQ(calls[5], "log info Init the bugly sdk");
  EXPECT_EQ(calls[6], "channel " + service.Identity().channel);
  const auto reports = service.Collected();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].kind, "exception");
  EXPECT_EQ(reports[0].name, "NilRef");
  EXPECT_EQ(reports[0].message, "attempt to index nil");
  EXPECT_EQ(reports[0].stackTrace, "main.lua:3");
  EXPECT_EQ(reports[0].appId, "0123456789");
  EXPECT_EQ(reports[0].deviceId, "dev-7");
  EXPECT_EQ(reports[0].userId, "player-9");
  EXPECT_EQ(reports[0].scene, 7);
  EXPECT_EQ(reports[0].sceneData, (std::map<std::string, std::string>{{"map", "north"}}));
  EXPECT_EQ(reports[0].extras, (std::map<std::string, std::string>{{"server", "s2"}}));
  EXPECT_EQ(reports[1].kind, "native crash");
  EXPECT_EQ(reports[1].appId, "0123456789");
}

TEST_F(SdkServicesTest, ReportsNeedAStartedServiceAndSendEveryMemberButCmdAsText) {
  auto& service = sim::SimulatedAttribution::Current();
  TovrimaSDK_Adjust* adjust = TovrimaSDK_Adjust::instance();
  EXPECT_EQ(adjust->gameObject()->name(), "SDK_Adjust");
  // Neither call may reach the service before Init, and this one is not kept for later: only one
  // "ev1" event exists at the end.
  adjust->Report(R"({"cmd": "ev1", "lv": 3})");
  adjust->ReportPurchaseDirect("ev2", "o1", 0.99, "USD");
  EXPECT_TRUE(service.Events().empty()) << "nothing before the start";

  bool finished = false;
  // The callback must have run by the time Init returns, as no frame is stepped before the check.
  adjust->Init([&] { finished = true; }, "app-token");
  EXPECT_TRUE(finished && adjust->isInit);
  // "cmd" becomes the event token and the other members become text: 3 turns into "3", true into
  // "true", and "hero" loses its JSON quotes.
  adjust->Report(R"({"cmd": "ev1", "lv": 3, "name": "hero", "vip": true})");
  adjust->Report("{not json");
  // Valid JSON but an array, not an object, so it is refused like the broken text above.
  adjust->Report(R"(["cmd"])");
  ASSERT_EQ(service.Events().size(), 1u);
  const auto event = service.Events()[0];
  EXPECT_EQ(event.token, "ev1");
  EXPECT_FALSE(event.revenue);
  EXPECT_EQ(event.partnerParameters,
            (std::vector<std::pair<std::string, std::string>>{{"lv", "3"}, {"name", "hero"}, {"vip", "true"}}));
  // One error for each of the two bad texts; the call made before the start adds none.
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "TovrimaSDK_Adjust Report"), 2);
}

TEST_F(SdkServicesTest, OnlyAVerifiedPurchaseReportsRevenueAndTokensStayOutOfTheLog) {
  auto& service = sim::SimulatedAttribution::Current();
  TovrimaSDK_Adjust* adjust = TovrimaSDK_Adjust::instance();
  adjust->Init(nullptr, "app-token");
  const std::string itemToken = "purchase-token-secret-1234";
  const std::string receipt = "receipt-secret-5678";
  adjust->ReportPurchaseAndroid("gems_100", "GPA.1", itemToken, "rev", 0.99, "USD");
  // Nothing is drained between the purchases, so each is judged by the state in force when it was
  // asked: GPA.1 and ios-3 pass and GPA.2 fails.
  service.SetVerificationState("failed");
  adjust->ReportPurchaseAndroid("gems_100", "GPA.2", itemToken, "rev", 0.99, "USD");
  service.SetVerificationState("passed");
  adjust->ReportPurchaseiOS("gems_500", "ios-3", receipt, "rev", 4.99, "EUR");
  service.Drain();
  EXPECT_TRUE(service.Events().empty()) << "answers wait for the frame loop";
  test.Step();
  const auto events = service.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].transactionId, "GPA.1");
  EXPECT_EQ(events[0].revenue, 0.99);
  EXPECT_EQ(events[0].currency, "USD");
  EXPECT_EQ(events[1].transactionId, "ios-3");
  // The proof goes to the service for all three purchases, the refused one included.
  EXPECT_EQ(service.Proofs(), (Strings{itemToken, itemToken, receipt}));
  EXPECT_EQ(service.Calls().back(), "verify ios gems_500 ios-3");
  // Both proofs contain the word "secret", so this one search finds either of them in any log
  // line.
  for (const auto& entry : log.Entries()) {
    EXPECT_EQ(entry.text.find("secret"), std::string::npos) << entry.text;
  }
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "purchase verification GPA.2: failed"));
}

TEST_F(SdkServicesTest, ScriptsReachTheWrappers) {
  RegisterPlatformClasses();
  auto lua = std::make_unique<bind::LuaServer>();
  lua->Init();
  UseZone zone(kNewYork);
  // 1730613600 is the second 01:00 of that night in New York, so the time must pass through the
  // script without losing which of the two it is. The notification for second 5 lies far in the
  // past and must raise no error.
  ASSERT_TRUE(lua->RunString(R"LUA(
    local t = TovrimaSDK_LocalNotificationV2.GetTime(1730613600)
    assert(t.Hour == 1 and t.Day == 3 and t.Month == 11, t.Hour)
    assert(TovrimaSDK_LocalNotificationV2.ConvertDateTimeInt(t) == 1730613600)
    assert(TovrimaSDK_LocalNotification.ConvertDateTimeInt(TovrimaSDK_LocalNotification.GetTime(0)) == 0)
    TovrimaSDK_LocalNotification.NotificationMessage("a", "b", 5, false)
    assert(TovrimaSDK_LocalNotificationV2.channelID == "default")
    local v = VibrationController.instance
    v:Impact(2)
    v.vibrate = false
    assert(v.vibrate == false)
    BuglyHelper.SetExtra("k", "v")
    assert(BuglyHelper.extras.k == "v")
    local adjust = TovrimaSDK_Adjust.instance
    adjust:Init(nil, "tok")
    adjust:Report('{"cmd":"e1","a":"b"}')
  )LUA", "=sdk")) << lua->lastError();
  sim::SimulatedHaptics::Current().Drain();
  // Only Impact(2) came before vibration was switched off, so a single "medium" is expected.
  EXPECT_EQ(sim::SimulatedHaptics::Current().Played(), (Strings{"medium"}));
  ASSERT_EQ(sim::SimulatedAttribution::Current().Events().size(), 1u);
  EXPECT_EQ(sim::SimulatedAttribution::Current().Events()[0].token, "e1");
}

}  // namespace
