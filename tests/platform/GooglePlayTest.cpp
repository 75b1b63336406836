// Google Play sign-in and billing: requests go to the Android side, answers come back from another
// thread to the receiver objects, and reach the callback of the latest request of their kind.
#include <gtest/gtest.h>

#include <thread>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/NativeMessages.h"
#include "platform/TovrimaSDK_GooglePlay.h"
#include "startup/HostSetup.h"
#include "tests/platform/RecordingAndroidSide.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using Strings = std::vector<std::string>;

namespace {

// Here the Android side merely records the calls, and the test plays Android's part by sending
// texts to the receiver objects by name. A test calls Init, sends requests with callbacks that
// collect into vectors, then uses AnswerFromAndroid to choose exactly which text arrives and when.
// This allows answers a real service would not give, such as broken JSON, unknown commands or an
// answer nobody asked for. The log is captured throughout to show which texts count as errors and
// that no secret is written to it.
class GooglePlayTest : public ::testing::Test {
 protected:
  GooglePlayTest() {
    InstallHost();
    test.Step();
  }
  // The Android side answers on a thread of its own; the answer is delivered on the next frame.
  void AnswerFromAndroid(const std::string& object, const std::string& text) {
    // The thread is joined before the frame is stepped, so the message is surely queued by then.
    // Without the join the frame could run first and deliver nothing.
    std::thread([object, text] { NativeMessages::Send(object, "CallBack", text); }).join();
    test.Step();
  }
  std::function<void(std::string)> Into(Strings& out) {
    return [&out](std::string s) { out.push_back(std::move(s)); };
  }
  void ExpectNotLogged(const std::string& secret) {
    for (const auto& entry : log.Entries()) EXPECT_EQ(entry.text.find(secret), std::string::npos) << entry.text;
  }

  testkit::TestEngine test;
  testkit::UseRecordingAndroidSide android;
  engine::LogCapture log;
};

TEST_F(GooglePlayTest, TheLatestLoginGetsTheAnswerUnchangedAndOtherTextsAreIgnored) {
  auto* play = TovrimaSDK_GooglePlay::instance();
  EXPECT_EQ(play->gameObject()->name(), "SDK_GooglePlay");
  play->Init();
  ASSERT_TRUE(android->last());
  EXPECT_EQ(android->last()->method, "InitReceiver");
  // Init tells Android which object and method to answer to, the same pair AnswerFromAndroid sends
  // to. The inner quotes come from the recorder, which puts them around text arguments.
  EXPECT_EQ(android->last()->args, (Strings{"\"SDK_GooglePlay\"", "\"CallBack\""}));

  Strings first, second;
  play->Login(Into(first));
  // Both kinds of login share one callback slot, so this call replaces the callback of the Login
  // before it.
  play->LoginSilent(Into(second));
  EXPECT_EQ(android->last()->method, "LoginSilent");
  const std::string answer = R"({"cmd":"login","code":0,"id":"p1","token":"id-token-secret"})";
  AnswerFromAndroid("SDK_GooglePlay", answer);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, (Strings{answer}));

  // None of these four texts may reach the callback, yet only three are errors: an unknown command
  // is passed over quietly, while broken JSON, a missing cmd and plain text are logged.
  AnswerFromAndroid("SDK_GooglePlay", R"({"cmd":"logout"})");
  AnswerFromAndroid("SDK_GooglePlay", "{not json");
  AnswerFromAndroid("SDK_GooglePlay", R"({"code":0})");
  AnswerFromAndroid("SDK_GooglePlay", "Null Response");
  EXPECT_EQ(second.size(), 1u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "TovrimaSDK_GooglePlay CallBack"), 3);
  ExpectNotLogged("secret");
}

TEST_F(GooglePlayTest, BillingAnswersFollowTheCommandTableToTheLatestCallbacks) {
  auto* pay = TovrimaSDK_GooglePlayPay::instance();
  EXPECT_EQ(pay->gameObject()->name(), "SDK_GooglePlayPay");
  pay->Init();
  auto calls = android->calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].method, "InitReceiver");
  EXPECT_EQ(calls.back().method, "InitBilling");

  Strings connect, skus, purchases, firstBuy, secondBuy, consume, updates, disconnects;
  pay->onUpdatePurchases = Into(updates);
  pay->onBillingServerDisconnect = Into(disconnects);
  pay->ConnectBilling(Into(connect));
  pay->QuerySkuDetails("inapp", {"gems_100", "gems_500"}, Into(skus));
  // The ids travel as one list argument, which the recorder writes in brackets without quotes.
  EXPECT_EQ(android->last()->args, (Strings{"\"inapp\"", "[gems_100,gems_500]"}));
  pay->QueryPurchase("inapp", Into(purchases));
  pay->Buy("gems_100", Into(firstBuy));
  pay->Buy("gems_500", Into(secondBuy));
  pay->Consume("purchase-token-secret", Into(consume));
  EXPECT_EQ(android->last()->raw.size(), 1u);

  // Buy is paired with the second vector because its callback replaced the first. The last two
  // commands answer no request and go to the callbacks set as fields.
  const std::pair<const char*, Strings*> routes[] = {
      {"ConnectBilling", &connect}, {"QuerySkuDetails", &skus}, {"QueryPurchase", &purchases}, {"Buy", &secondBuy},
      {"Consume", &consume},        {"UpdatePurchases", &updates}, {"OnBillingDisconnected", &disconnects},
  };
  for (const auto& [cmd, into] : routes) {
    const std::string text = std::string(R"({"cmd":")") + cmd + R"(","code":0,"purchaseToken":"purchase-token-secret","price":0.99})";
    AnswerFromAndroid("SDK_GooglePlayPay", text);
    // Exactly one text is expected, so an answer to an earlier command that had strayed into this
    // vector would show up as a second entry.
    EXPECT_EQ(*into, (Strings{text})) << cmd;
  }
  EXPECT_TRUE(firstBuy.empty()) << "the second Buy replaced the first one's callback";
  AnswerFromAndroid("SDK_GooglePlayPay", R"({"cmd":"Buy","code":1})");
  EXPECT_EQ(secondBuy.size(), 2u) << "stored callbacks stay set";
  // The first text is a proper object with an unknown command and is not logged as an error. The
  // second is valid JSON but no object, which makes the single error counted below.
  AnswerFromAndroid("SDK_GooglePlayPay", R"({"cmd":"Refund","code":0})");
  AnswerFromAndroid("SDK_GooglePlayPay", R"(["Buy"])");
  EXPECT_EQ(secondBuy.size(), 2u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "TovrimaSDK_GooglePlayPay CallBack"), 1) << "an unknown command is no error";
  ExpectNotLogged("secret");
}

}  // namespace
