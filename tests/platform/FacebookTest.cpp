// Facebook login and its SDK's handlers against the simulated SDK (answers from its thread), app-event
// reports, and Sign in with Apple with and without the platform's support.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include <nlohmann/json.hpp>

#include "platform/TovrimaSDK_Facebook.h"
#include "platform/SignInWithApple.h"
#include "platform/TovrimaSDK_SignInWithApple.h"
#include "platform/sim/SimulatedFacebook.h"
#include "startup/HostSetup.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using Strings = std::vector<std::string>;

namespace {

// Checks Facebook and Apple logins against simulated services whose answers are planned
// beforehand. A login returns without an answer; draining the service and stepping a frame brings
// it to the callbacks, and a newer login takes over the callbacks of an older one. App events go
// straight to the simulated SDK, which records them for comparison. Tokens in the test data
// contain the word "secret", so a scan of the log shows whether one was written there.
class FacebookTest : public ::testing::Test {
 protected:
  FacebookTest() {
    InstallHost();
    test.Step();
    fb = TovrimaSDK_Facebook::instance();
  }
  sim::SimulatedFacebook& sdk() { return sim::SimulatedFacebook::Current(); }
  void Answer() {
    // The answers are produced here but wait for the frame loop, so the step must follow.
    sdk().Drain();
    test.Step();
  }
  testkit::TestEngine test;
  engine::LogCapture log;
  TovrimaSDK_Facebook* fb = nullptr;
};

TEST_F(FacebookTest, LoginResultsAreSortedIntoSuccessAndFailure) {
  EXPECT_EQ(fb->gameObject()->name(), "SDK_Facebook");
  fb->Init();
  Answer();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "OnInitCompleteCalled IsLoggedIn='False' IsInitialized='True'"));
  const std::string ok = R"({"user_id":"fb-1","access_token":"access-secret"})";
  struct Case {
    const char* name;
    // Filled by position in the rows below: no result at all, error text, cancelled, raw answer,
    // user id.
    sim::FacebookLoginResult result;
    Strings success, failure;
  };
  // The error row also carries the raw text "{}", yet the error text is what arrives, so an error
  // outranks the raw answer. An answer that does not parse or has no user_id is a failure that
  // passes the raw text on unchanged.
  const Case cases[] = {
      {"no result", {true, "", false, "", ""}, {}, {"Null Response"}},
      {"error", {false, "network down", false, "{}", ""}, {}, {"network down"}},
      {"cancelled", {false, "", true, R"({"cancelled":true})", ""}, {}, {R"({"cancelled":true})"}},
      {"empty", {false, "", false, "", ""}, {}, {"Empty Response"}},
      {"no user id", {false, "", false, R"({"granted":[]})", ""}, {}, {R"({"granted":[]})"}},
      {"garbage", {false, "", false, "<html>", ""}, {}, {"<html>"}},
      {"logged in", {false, "", false, ok, "fb-1"}, {ok}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Strings success, failure;
    // The plan has to be set before Login, which is what asks the simulated SDK for its answer.
    sdk().PlanLogin(c.result);
    fb->Login([&](std::string s) { success.push_back(s); }, [&](std::string s) { failure.push_back(s); });
    EXPECT_TRUE(success.empty() && failure.empty()) << "the answer comes later";
    Answer();
    EXPECT_EQ(success, c.success);
    EXPECT_EQ(failure, c.failure);
  }
  EXPECT_EQ(sdk().lastPermissions, (Strings{"public_profile", "email"}));
  // The id and login state come from the last row, so the successful case must stay at the end of
  // the table.
  EXPECT_EQ(fb->GetFBUserId(), std::optional<std::string>("fb-1"));
  EXPECT_TRUE(fb->IsLogin());
  fb->LogOut();
  EXPECT_EQ(fb->GetFBUserId(), std::nullopt);
  for (const auto& entry : log.Entries()) EXPECT_EQ(entry.text.find("secret"), std::string::npos) << entry.text;
}

TEST_F(FacebookTest, TheLatestLoginGetsTheAnswer) {
  Strings first, second;
  sdk().PlanLogin({false, "", false, R"({"user_id":"u"})", "u"});
  fb->Login([&](std::string s) { first.push_back(s); }, nullptr);
  fb->Login([&](std::string s) { second.push_back(s); }, nullptr);
  Answer();
  EXPECT_TRUE(first.empty());
  // The second Login replaced the callbacks of the first. Two logins give two answers, and each
  // goes to whoever is registered when it arrives.
  EXPECT_EQ(second.size(), 2u) << "both answers reach the second request";
}

TEST_F(FacebookTest, ReportsNameTheEventByCmdAndPurchasesCarryTheShortestAmount) {
  fb->Report(R"({"cmd":"level_up","level":7})", 1.5);
  // Valid JSON but an array, so there is no cmd to name an event: it is logged as an error and not
  // sent, which is why four calls leave three events.
  fb->Report("[1,2]", 0);
  fb->ReportPurchase(0.99, "USD", std::nullopt);
  fb->ReportPurchase(4.99, "EUR", std::string(R"({"sku":"gems"})"));
  auto events = sdk().Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].name, "level_up");
  // cmd has become the event's name and is gone from the parameters, and the number 7 is passed as
  // the text "7".
  EXPECT_EQ(events[0].parameters, (std::map<std::string, std::string>{{"level", "7"}}));
  EXPECT_EQ(events[0].valueToSum, 1.5);
  EXPECT_EQ(events[1].purchaseAmount, 0.99);
  EXPECT_EQ(events[2].parameters.at("sku"), "gems");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Facebook Report {\"cmd\":\"level_up\""));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Facebook Purchase Report 0.99"));
  // Guards against an amount padded to a fixed number of digits, such as 0.9900000.
  EXPECT_FALSE(log.Contains(engine::LogLevel::Warning, "0.9900000"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Facebook Report: not a JSON object"));
}

}  // namespace

namespace {

TEST_F(FacebookTest, TheSdkStartsAndHidesOrShowsTheGameFromItsThread) {
  fb->Init();
  sdk().ShowGame(false);
  sdk().ShowGame(true);
  sdk().Drain();
  // Drain has finished the SDK's side, so an empty log here shows that the handlers themselves
  // wait for the step.
  EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "OnInitCompleteCalled")) << "the handlers run on the frame loop";
  test.Step();
  std::vector<std::string> lines;
  // Other log lines are filtered out, which leaves the order of the three reports to compare.
  for (const auto& entry : log.Entries())
    if (entry.text.starts_with("OnInitCompleteCalled") || entry.text.starts_with("Is game shown")) lines.push_back(entry.text);
  EXPECT_EQ(lines, (Strings{"OnInitCompleteCalled IsLoggedIn='False' IsInitialized='True'", "Is game shown: False",
                            "Is game shown: True"}));
  // fb must not be used after this line. The SDK lives on and still reports, and that report has
  // to end without touching the destroyed wrapper.
  engine::Object::DestroyImmediate(fb->gameObject());
  sdk().ShowGame(false);
  Answer();
  // The one entry is from the earlier ShowGame(false); a second would mean the late report got
  // through.
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Is game shown: False"), 1) << "a report after the wrapper went reaches nothing";
}

TEST_F(FacebookTest, AppleSignInAnswersOnceThatThisPlatformHasNone) {
  auto* apple = TovrimaSDK_SignInWithApple::instance();
  EXPECT_EQ(apple->gameObject()->name(), "SDK_SignInWithApple");
  Strings answers;
  apple->Login([&](std::string s) { answers.push_back(s); });
  // More than one frame is run so that an answer repeated in a later frame would be counted.
  test.Step(3);
  ASSERT_EQ(answers.size(), 1u);
  const auto json = nlohmann::json::parse(answers[0]);
  EXPECT_EQ(json["code"], -1);
  EXPECT_EQ(json["msg"], "该平台不支持苹果账号登录");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Sign in with apple err call back "));
  EXPECT_EQ(sim::SimulatedAppleSignIn::Current().logins(), 0) << "no login started";
}

TEST_F(FacebookTest, OnADeviceWithAppleSignInTheCompletionAnswersTheLatestLogin) {
  auto& service = sim::SimulatedAppleSignIn::Current();
  // Support is switched on before the wrapper is asked for, and the check below then finds
  // SignInWithApple on its object.
  service.SetSupported(true);
  auto* apple = TovrimaSDK_SignInWithApple::instance();
  ASSERT_NE(apple->gameObject()->GetComponent<SignInWithApple>(), nullptr);
  sim::AppleCredential credential;
  credential.displayName = "Ann";
  credential.userId = "apple-7";
  credential.identityToken = "identity-token-secret";
  credential.email = "ann@example.invalid";
  // One plan serves both logins below, so two answers come back.
  service.PlanLogin(credential);
  Strings first, second;
  apple->Login([&](std::string s) { first.push_back(s); });
  apple->Login([&](std::string s) { second.push_back(s); });
  EXPECT_TRUE(second.empty()) << "the login completes later";
  service.Drain();
  test.Step();
  EXPECT_TRUE(first.empty());
  // Both completions reach the callback of the second login, as the first was replaced.
  ASSERT_EQ(second.size(), 2u);
  const auto ok = nlohmann::json::parse(second[0]);
  // Whole objects are compared, so an extra or missing key fails as well. The status is not set by
  // this test and comes from the credential's default.
  EXPECT_EQ(ok, (nlohmann::json{{"code", 0}, {"name", "Ann"}, {"id", "apple-7"}, {"token", "identity-token-secret"},
                                {"status", "LikelyReal"}, {"email", "ann@example.invalid"}, {"login_type", "Apple"}}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Sign in with Apple login has completed."));

  sim::AppleCredential refused;
  refused.error = "The user canceled the authorization attempt";
  service.PlanLogin(refused);
  apple->Login([&](std::string s) { second.push_back(s); });
  service.Drain();
  test.Step();
  ASSERT_EQ(second.size(), 3u);
  // With an error set, the answer shrinks to code and msg; none of the account fields appear. It
  // is the third entry, as the two earlier answers are still in the list.
  EXPECT_EQ(nlohmann::json::parse(second[2]),
            (nlohmann::json{{"code", -1}, {"msg", "The user canceled the authorization attempt"}}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Sign in with apple err call back The user canceled"));
  // The token was delivered to the script callback above, but no log line may contain it.
  for (const auto& entry : log.Entries()) EXPECT_EQ(entry.text.find("secret"), std::string::npos) << entry.text;
}

}  // namespace
