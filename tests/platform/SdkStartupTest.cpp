// SDK start-up: step assets, their order, completion counting, the once-only InitSDKS.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/ClassList.h"
#include "engine/Application.h"
#include "engine/AuthoredValues.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "platform/NativeExtension.h"
#include "platform/SdkStepAssets.h"
#include "platform/TovrimaSDKAutoInitSteps.h"
#include "startup/HostSetup.h"
#include "startup/SingtonMng.h"
#include "platform/TovrimaSDK_AppLovinMAX.h"
#include "platform/TovrimaSDK_Adjust.h"
#include "platform/TovrimaSDK_GooglePlay.h"
#include "platform/sim/SimulatedFacebook.h"
#include "platform/sim/SimulatedAdNetwork.h"
#include "platform/sim/SimulatedAttribution.h"
#include "platform/TovrimaSDK_Bugly.h"
#include "platform/sim/SimulatedCrashReports.h"
#include "engine/GameObject.h"
#include "tests/platform/RecordingAndroidSide.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using engine::LogLevel;
using Strings = std::vector<std::string>;

namespace {

// A step whose SDK reports twice, and one whose start fails.
class ChattyStep : public TovrimaSDKAutoInit {
  REDOUBT_CLASS(ChattyStep, TovrimaSDKAutoInit)
 public:
  template <class D>
  static void Declare(D&) {}
  // Reports twice before returning, which a plain counter would take for two finished steps.
  void DoInit(std::function<void()> finish) override {
    finish();
    finish();
  }
};
class FailingStep : public TovrimaSDKAutoInit {
  REDOUBT_CLASS(FailingStep, TovrimaSDKAutoInit)
 public:
  template <class D>
  static void Declare(D&) {}
  // Throws without reporting, so whoever runs the steps must count it as done.
  void DoInit(std::function<void()>) override { throw std::runtime_error("no SDK here"); }
};

class SdkStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHost();
    // Assets name their step by class, so the two test steps have to be registered like the real
    // ones.
    engine::InstallClasses<ChattyStep, FailingStep>();
    previousResources = engine::Application::info().resourcesPath;
    engine::Application::info().resourcesPath = resources.path();
    test.Step();
  }
  void TearDown() override { engine::Application::info().resourcesPath = previousResources; }

  // Writes one step asset. The values are put in as they are and must be a JSON object, and a file
  // name used again replaces the earlier asset.
  void Step(const std::string& file, const std::string& cls, const std::string& values) {
    testkit::WriteFile(resources / ("TovrimaSDKAutoInit/" + file),
                       R"({"class": ")" + cls + R"(", "values": )" + values + "}");
  }
  // The "[SDK Init]" lines, in order.
  Strings StartedSteps() const {
    Strings out;
    // The prefix has 11 characters and must stand at the start of the line; cutting it off leaves
    // text such as "social (TovrimaSDK_FaceBookAutoInit)".
    for (const auto& e : log.Entries())
      if (e.text.rfind("[SDK Init] ", 0) == 0) out.push_back(e.text.substr(11));
    return out;
  }

  testkit::TestEngine test;
  testkit::TempDir resources;
  testkit::UseRecordingAndroidSide android;
  engine::LogCapture log;
  std::filesystem::path previousResources;
  int finished = 0;
  std::function<void()> finish = [this] { ++finished; };
};

TEST_F(SdkStartupTest, WithoutStepsFinishRunsAtOnce) {
  TovrimaSDKAutoInit::Init(finish);  // no folder at all
  EXPECT_EQ(finished, 1);
  std::filesystem::create_directories(resources / "TovrimaSDKAutoInit");
  // A folder with no .asset file counts as having no steps, so finish still runs inside Init.
  testkit::WriteFile(resources / "TovrimaSDKAutoInit/readme.txt", "not a step");
  TovrimaSDKAutoInit::Init(finish);
  EXPECT_EQ(finished, 2);
  EXPECT_TRUE(StartedSteps().empty());
}

TEST_F(SdkStartupTest, StepsStartByAscendingOrder) {
  // The files are written in the order 3, 1, 2, and by name "crash" would come first, so only
  // sorting by the order field gives the expected list. The nested file shows that subfolders are
  // searched, and that neither folder nor extension is part of the step's name.
  Step("crash.asset", "TovrimaSDK_BuglyAutoInit", R"({"order": 3, "androidID": "bugly-1"})");
  Step("social.asset", "TovrimaSDK_FaceBookAutoInit", R"({"order": 1})");
  Step("nested/login.asset", "TovrimaSDK_RuzLoginAutoInit", R"({"order": 2})");
  TovrimaSDKAutoInit::Init(finish);
  EXPECT_EQ(StartedSteps(), (Strings{"social (TovrimaSDK_FaceBookAutoInit)", "login (TovrimaSDK_RuzLoginAutoInit)",
                                     "crash (TovrimaSDK_BuglyAutoInit)"}));
  sim::SimulatedFacebook::Current().Drain();
  EXPECT_TRUE(sim::SimulatedFacebook::Current().initialised());
  sim::SimulatedCrashReports::Current().Drain();
  // The asset's androidID is the app id that the service was started with.
  EXPECT_EQ(sim::SimulatedCrashReports::Current().Identity().appId, "bugly-1");
  EXPECT_EQ(finished, 1);
}

TEST_F(SdkStartupTest, FinishRunsOnceAfterTheAdNetworkReportsLast) {
  // This step starts first and reports last. The two after it must not wait for it: their Android
  // calls are all recorded before the ad network is drained.
  Step("ads.asset", "TovrimaSDK_AppLovinMAXAutoInit", R"({"order": 0})");
  Step("play.asset", "TovrimaSDK_GooglePlayAutoInit", R"({"order": 1})");
  Step("pay.asset", "TovrimaSDK_GooglePlayPayAutoInit", R"({"order": 2})");
  TovrimaSDKAutoInit::Init(finish);
  Strings androidCalls;
  for (const auto& call : android->calls()) androidCalls.push_back(call.className + " " + call.method);
  EXPECT_EQ(androidCalls, (Strings{std::string(TovrimaSDK_GooglePlay::java_class) + " InitReceiver",
                                   std::string(TovrimaSDK_GooglePlayPay::java_class) + " InitReceiver",
                                   std::string(TovrimaSDK_GooglePlayPay::java_class) + " InitBilling"}));
  EXPECT_EQ(finished, 0) << "the ad network has not reported yet";
  sim::SimulatedAdNetwork::Current().Drain();
  ASSERT_TRUE(test.StepUntil([&] { return finished > 0; }, 2));
  EXPECT_TRUE(TovrimaSDK_AppLovinMAX::instance()->adSDKInitComplete);
  // Extra frames give a second call of finish time to show itself.
  test.Step(5);
  EXPECT_EQ(finished, 1);
}

TEST_F(SdkStartupTest, AttributionStartsItselfOnlyWhenAskedTo) {
  auto& service = sim::SimulatedAttribution::Current();
  TovrimaSDK_Adjust* adjust = TovrimaSDK_Adjust::instance();
  // With isAutoActive false the step only stores its token and reports ready. InitManual then
  // starts the service with that stored "tok".
  Step("adjust.asset", "TovrimaSDK_AdjustAutoInit", R"({"ANDROID_APP_TOKEN": "tok", "isAutoActive": false})");
  TovrimaSDKAutoInit::Init(finish);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(service.Calls().empty()) << "held for the scripts";
  EXPECT_FALSE(adjust->isInit);
  adjust->InitManual();
  EXPECT_EQ(service.Calls(), (Strings{"start tok production", "verification tok production"}));
  EXPECT_TRUE(adjust->isInit);

  // Replaces the first asset, so the second Init finds a single step with the new token.
  Step("adjust.asset", "TovrimaSDK_AdjustAutoInit", R"({"ANDROID_APP_TOKEN": "tok2", "isAutoActive": true})");
  size_t callsAtFinish = 0;
  // The count is taken inside finish to see the exact moment: two calls from the manual start and
  // "start tok2" make 3. The verification call for tok2 comes after finish and so is last in the
  // list.
  TovrimaSDKAutoInit::Init([&] { callsAtFinish = service.Calls().size(); });
  EXPECT_EQ(callsAtFinish, 3u) << "ready as soon as attribution has started";
  EXPECT_EQ(service.Calls().back(), "verification tok2 production");
  EXPECT_NE(engine::GameObject::Find("Adjust"), nullptr);
}

TEST_F(SdkStartupTest, CrashReportsFallBackToTheSettingsId) {
  testkit::UseDevSettings();
  // No androidID is given, so the step has to take the app id from the settings.
  Step("crash.asset", "TovrimaSDK_BuglyAutoInit", R"({})");
  TovrimaSDKAutoInit::Init(finish);
  auto& service = sim::SimulatedCrashReports::Current();
  BuglyHelper::ReportException("E", "m", "s");
  service.Drain();
  const std::string id = engine::Settings::Current().Text("bugly_app_id_android");
  // Without this check, two empty ids would compare as equal below.
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(service.Identity().appId, id);
  ASSERT_EQ(service.Collected().size(), 1u);
  EXPECT_EQ(service.Collected()[0].appId, id) << "reports carry the settings' id";
}

TEST_F(SdkStartupTest, BrokenAssetsAreReportedAndSkipped) {
  // The base class is itself a valid step. Its order of 5 does not matter, as it is the only one
  // left to start.
  Step("good.asset", "TovrimaSDKAutoInit", R"({"order": 5})");
  // The four broken assets differ: text that is no JSON, a class that is not registered, a text
  // where order needs a number, and a field the class does not have. None may count as a step to
  // wait for, or finish would not run.
  testkit::WriteFile(resources / "TovrimaSDKAutoInit/garbled.asset", "{not json");
  Step("unknown.asset", "NoSuchStep", R"({})");
  Step("badfield.asset", "TovrimaSDK_FaceBookAutoInit", R"({"order": "first"})");
  Step("other.asset", "TovrimaSDK_FaceBookAutoInit", R"({"colour": 1})");
  TovrimaSDKAutoInit::Init(finish);
  EXPECT_EQ(StartedSteps(), (Strings{"good (TovrimaSDKAutoInit)"}));
  EXPECT_EQ(finished, 1);
  for (const char* file : {"garbled.asset", "unknown.asset", "badfield.asset", "other.asset"})
    EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("TovrimaSDKAutoInit/") + file + " skipped")) << file;
}

TEST_F(SdkStartupTest, AStepCountsOnceAndAFailingStepDoesNotHoldUpTheStart) {
  // Three steps are expected. If both reports of the first were counted, they and the failed step
  // would make three, and finish would run while the ad network is still starting.
  Step("a.asset", "ChattyStep", R"({"order": 1})");
  Step("b.asset", "FailingStep", R"({"order": 2})");
  Step("c.asset", "TovrimaSDK_AppLovinMAXAutoInit", R"({"order": 3})");
  TovrimaSDKAutoInit::Init(finish);
  EXPECT_EQ(finished, 0) << "a second report must not stand in for another step";
  EXPECT_TRUE(log.Contains(LogLevel::Error, "a (ChattyStep) reported ready twice"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "b (FailingStep) failed: no SDK here"));
  sim::SimulatedAdNetwork::Current().Drain();
  // Only the ad network is still open here, so its report must be the one that brings finish.
  ASSERT_TRUE(test.StepUntil([&] { return finished > 0; }, 2));
  test.Step(3);
  EXPECT_EQ(finished, 1);
}

TEST_F(SdkStartupTest, InitSdksRunsTheStepsOnceAndAfterARestartFinishesAtOnce) {
  Step("ads.asset", "TovrimaSDK_AppLovinMAXAutoInit", R"({})");
  NativeExtension* ext = NativeExtension::instance();
  EXPECT_FALSE(ext->isInitSDKs);
  ext->InitSDKS(finish);
  EXPECT_TRUE(ext->isInitSDKs);
  sim::SimulatedAdNetwork::Current().Drain();
  ASSERT_TRUE(test.StepUntil([&] { return finished == 1; }, 2));

  // A restart: the scene registry goes, the first scene loads again.
  test.engine().scenes().Register(0, "Boot", [] {});
  // Clears the scene singletons as a restart does; the NativeExtension must survive it and keep
  // its isInitSDKs flag.
  SingtonMng::Destroy();
  test.engine().scenes().LoadScene(0);
  test.Step();
  EXPECT_EQ(NativeExtension::instance(), ext) << "the receiver object outlives restarts";
  ext->InitSDKS(finish);
  EXPECT_EQ(finished, 2) << "at once, in the same frame";
  ext->InitSDKS(nullptr);  // no callback is no error
  // Three InitSDKS calls, but the step was started by the first one alone.
  EXPECT_EQ(StartedSteps().size(), 1u);
}

}  // namespace
