// Google Play sign-in and billing against their simulated services, through the desktop Android side:
// answers come later from the services' threads to the receivers, reach the latest request's callback
// on the frame loop, carry tokens (and amounts), fail on demand, and no token ever reaches the log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "platform/DesktopAndroidSide.h"
#include "platform/TovrimaSDK_GooglePlay.h"
#include "platform/sim/SimulatedGooglePlayGames.h"
#include "platform/sim/SimulatedStore.h"
#include "startup/HostSetup.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using Json = nlohmann::json;
using Strings = std::vector<std::string>;

namespace {

// These tests send requests through the desktop Android side to simulated services and read the
// JSON texts that come back. The constructor sets up the host, steps one frame, installs the
// desktop side in place of the former one and hooks the two billing callbacks that no request asks
// for. Every test then follows one order: send requests, drain the service so its answers are
// queued, step a frame so they are delivered, and look at the collected texts. Checks made before
// the drain prove that nothing is answered inside the request call itself.
class GooglePlayServicesTest : public ::testing::Test {
 protected:
  GooglePlayServicesTest() {
    InstallHost();
    test.Step();
    DesktopAndroidSide::Options options;
    options.dataFolder = data.path();
    previous = AndroidSide::Install(std::make_shared<DesktopAndroidSide>(std::move(options)));
    pay = TovrimaSDK_GooglePlayPay::instance();
    pay->Init();
    pay->onUpdatePurchases = Into(updates);
    pay->onBillingServerDisconnect = Into(disconnects);
  }
  // Puts the former side back, so the desktop side and its temporary folder do not stay installed
  // for the next test.
  ~GooglePlayServicesTest() override { AndroidSide::Install(previous); }

  // The callback keeps a reference to the vector, not a copy, so the vector has to live as long as
  // an answer can still be delivered to it.
  static std::function<void(std::string)> Into(Strings& out) {
    return [&out](std::string s) { out.push_back(std::move(s)); };
  }
  // The store answers on its thread; the answers reach the scripts in the next frame.
  void Answered() {
    // The drain has to come before the step: a frame that runs earlier would find no answer
    // waiting and the checks after it would see empty vectors.
    store.Drain();
    test.Step();
  }
  // A failed ASSERT in here ends this helper and not the calling test, which then goes on with its
  // own requests.
  void Connect() {
    Strings connected;
    pay->ConnectBilling(Into(connected));
    Answered();
    ASSERT_EQ(connected.size(), 1u);
    ASSERT_EQ(Json::parse(connected[0])["code"], 0);
  }
  // Looks for the tokens of the purchases the store holds a record of, so with no purchases it
  // checks nothing. Call it at the end of a test, after something has been bought.
  void ExpectNoTokenLogged() {
    for (const auto& purchase : store.Purchases())
      for (const auto& entry : log.Entries()) EXPECT_EQ(entry.text.find(purchase.token), std::string::npos) << entry.text;
    // The request record is held to the same rule as the log. Consume is the request that carries
    // a token, so its entry has to leave it out.
    for (const auto& purchase : store.Purchases())
      for (const auto& request : store.Requests()) EXPECT_EQ(request.find(purchase.token), std::string::npos) << request;
  }

  // Declared first and therefore destroyed last: the folder and the log capture go while the
  // engine still exists.
  testkit::TestEngine test;
  testkit::TempDir data;
  engine::LogCapture log;
  std::shared_ptr<AndroidSide> previous;
  sim::SimulatedStore& store = sim::SimulatedStore::Current();
  TovrimaSDK_GooglePlayPay* pay = nullptr;
  Strings updates, disconnects;
};

TEST_F(GooglePlayServicesTest, APurchaseCarriesItsTokenAndAmountAndIsOwnedUntilConsumed) {
  Connect();
  store.SetPrice("gems_100", {0.99, "USD"});
  store.SetPrice("gems_500", {4.1, "EUR"});
  store.SetPrice("vip_month", {9.99, "USD"}, "subs");

  Strings details, bought;
  // Three ids are asked for, but vip_month was priced as "subs", so an "inapp" query lists two of
  // them.
  pay->QuerySkuDetails("inapp", {"gems_100", "gems_500", "vip_month"}, Into(details));
  pay->Buy("gems_100", Into(bought));
  EXPECT_TRUE(bought.empty()) << "the store answers later";
  Answered();
  ASSERT_EQ(details.size(), 1u);
  // The raw text is searched because a parsed number no longer shows how it was written: 0.99 has
  // to appear with two decimals and 4.1 without a padding zero.
  EXPECT_NE(details[0].find(R"("amount":0.99,)"), std::string::npos) << "the shortest decimal text: " << details[0];
  EXPECT_NE(details[0].find(R"("price":"4.1")"), std::string::npos) << details[0];
  const Json list = Json::parse(details[0])["list"];
  ASSERT_EQ(list.size(), 2u) << "a subscription is not an in-app product";
  // The list keeps the order of the ids asked for: index 0 is gems_100 and index 1 is gems_500,
  // priced in EUR.
  EXPECT_EQ(list[1]["currency"], "EUR");

  ASSERT_EQ(bought.size(), 1u);
  const Json answer = Json::parse(bought[0]);
  EXPECT_EQ(answer["cmd"], "Buy");
  EXPECT_EQ(answer["code"], 0);
  const Json purchase = answer["purchase"];
  EXPECT_EQ(purchase["productId"], "gems_100");
  EXPECT_EQ(purchase["price"], "0.99");
  EXPECT_EQ(purchase["currency"], "USD");
  ASSERT_EQ(store.Purchases().size(), 1u);
  const std::string token = store.Purchases()[0].token;
  EXPECT_EQ(purchase["purchaseToken"], token);
  EXPECT_GE(token.size(), 32u);
  EXPECT_EQ(purchase["orderId"], store.Purchases()[0].orderId);

  Strings owned, consumed;
  pay->QueryPurchase("inapp", Into(owned));
  Answered();
  ASSERT_EQ(owned.size(), 1u);
  ASSERT_EQ(Json::parse(owned[0])["list"].size(), 1u);
  EXPECT_EQ(Json::parse(owned[0])["list"][0]["purchaseToken"], token);

  // Both requests go out before a frame runs and share one vector, so it gets two answers in
  // request order: success, then not owned.
  pay->Consume(token, Into(consumed));
  pay->Consume(token, Into(consumed));
  pay->QueryPurchase("inapp", Into(owned));
  Answered();
  ASSERT_EQ(consumed.size(), 2u);
  EXPECT_EQ(Json::parse(consumed[0])["code"], 0);
  EXPECT_EQ(Json::parse(consumed[1])["code"], sim::kStoreItemNotOwned) << "a purchase is consumed once";
  // The vector is used for a second query, so index 0 is the answer from before the consume and
  // index 1 the one after it.
  EXPECT_TRUE(Json::parse(owned[1])["list"].empty());
  ExpectNoTokenLogged();
}

TEST_F(GooglePlayServicesTest, FailuresOnDemandAndADroppedConnection) {
  Strings early;
  // A request without a connection is still answered through its callback, with a code, instead of
  // staying silent.
  pay->Buy("gems_100", Into(early));
  Answered();
  ASSERT_EQ(early.size(), 1u);
  EXPECT_EQ(Json::parse(early[0])["code"], sim::kStoreDisconnected) << "no purchase before ConnectBilling";
  Connect();

  const std::pair<sim::StoreFailure, int> failures[] = {{sim::StoreFailure::UserCancel, sim::kStoreUserCanceled},
                                                        {sim::StoreFailure::NetworkError, sim::kStoreNetworkError},
                                                        {sim::StoreFailure::ItemUnavailable, sim::kStoreItemUnavailable}};
  for (const auto& [failure, code] : failures) {
    Strings bought;
    // The failure is set before the request because it applies to the next Buy the store handles.
    store.FailNext("Buy", failure);
    pay->Buy("gems_100", Into(bought));
    Answered();
    ASSERT_EQ(bought.size(), 1u) << code;
    EXPECT_EQ(Json::parse(bought[0])["code"], code);
    EXPECT_FALSE(Json::parse(bought[0]).contains("purchase"));
  }
  // This also gives the next step its starting point: the one purchase listed later can come from
  // the garbled Buy alone.
  EXPECT_TRUE(store.Purchases().empty()) << "a failed purchase buys nothing";

  // An answer broken off half-way is logged by its size and ignored; the purchase was made, and
  // the game finds it by asking for its purchases.
  Strings garbled, owned;
  store.FailNext("Buy", sim::StoreFailure::Malformed);
  pay->Buy("gems_100", Into(garbled));
  Answered();
  EXPECT_TRUE(garbled.empty());
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "TovrimaSDK_GooglePlayPay CallBack"), 1);
  pay->QueryPurchase("inapp", Into(owned));
  Answered();
  ASSERT_EQ(owned.size(), 1u);
  EXPECT_EQ(Json::parse(owned[0])["list"].size(), 1u);

  // No Buy is sent for this purchase, so it arrives through onUpdatePurchases with a list, not
  // through the Buy callback.
  store.CompleteOutsideTheGame("gems_500");
  Answered();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Json::parse(updates[0])["list"][0]["productId"], "gems_500");

  Strings afterDrop;
  store.Disconnect();
  Answered();
  ASSERT_EQ(disconnects.size(), 1u);
  EXPECT_EQ(Json::parse(disconnects[0])["cmd"], "OnBillingDisconnected");
  // After the drop a purchase gets the same code as before the first connection, and a new
  // ConnectBilling succeeds again.
  pay->Buy("gems_100", Into(afterDrop));
  Answered();
  EXPECT_EQ(Json::parse(afterDrop.at(0))["code"], sim::kStoreDisconnected);
  Connect();
  ExpectNoTokenLogged();
}

TEST_F(GooglePlayServicesTest, ALaterRequestOfAKindGetsEveryAnswerOfThatKind) {
  Connect();
  Strings first, second;
  pay->Buy("gems_100", Into(first));
  // The second callback takes the place of the first before any answer is delivered, so it
  // receives both answers, in the order of the requests.
  pay->Buy("gems_500", Into(second));
  Answered();
  EXPECT_TRUE(first.empty());
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(Json::parse(second[0])["purchase"]["productId"], "gems_100");
  EXPECT_EQ(Json::parse(second[1])["purchase"]["productId"], "gems_500");
  // Both purchases reached the store: a later request replaces the callback, not the earlier
  // request.
  EXPECT_EQ(store.Requests(), (Strings{"ConnectBilling", "Buy gems_100", "Buy gems_500"}));
  ExpectNoTokenLogged();
}

TEST_F(GooglePlayServicesTest, SignInAnswersTheLatestLoginWithThePlayerAndATokenOrTheFailure) {
  auto& games = sim::SimulatedGooglePlayGames::Current();
  auto* play = TovrimaSDK_GooglePlay::instance();
  play->Init();
  Strings first, second;
  // Silent and normal login share one callback, so all three answers land in the last vector: the
  // silent refusal first, then the two sign-ins.
  play->LoginSilent(Into(first));
  play->Login(Into(first));
  play->Login(Into(second));
  EXPECT_TRUE(second.empty()) << "the sign-in answers later";
  games.Drain();
  test.Step();
  EXPECT_TRUE(first.empty());
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(Json::parse(second[0])["code"], sim::kSignInRequired) << "silently only once signed in";
  const Json ok = Json::parse(second[1]);
  EXPECT_EQ(ok["cmd"], "login");
  EXPECT_EQ(ok["code"], 0);
  EXPECT_EQ(ok["id"], sim::GooglePlayer{}.id);
  // Three requests make two tokens, since the refused silent login gets none. Token 0 therefore
  // belongs to answer 1.
  ASSERT_EQ(games.Tokens().size(), 2u);
  EXPECT_EQ(ok["token"], games.Tokens()[0]);
  EXPECT_NE(games.Tokens()[0], games.Tokens()[1]) << "a token per sign-in";

  const std::pair<sim::SignInFailure, int> failures[] = {{sim::SignInFailure::UserCancel, sim::kSignInCanceled},
                                                         {sim::SignInFailure::NetworkError, sim::kSignInNetworkError}};
  for (const auto& [failure, code] : failures) {
    Strings answer;
    games.FailNext(failure);
    play->Login(Into(answer));
    games.Drain();
    test.Step();
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(Json::parse(answer[0])["code"], code);
    EXPECT_FALSE(Json::parse(answer[0]).contains("token"));
  }
  Strings garbled, silent;
  games.FailNext(sim::SignInFailure::Malformed);
  play->Login(Into(garbled));
  games.Drain();
  test.Step();
  EXPECT_TRUE(garbled.empty()) << "logged by its size and ignored";
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "TovrimaSDK_GooglePlay CallBack"), 1);

  // Signing out takes the silent login back to where it was before the first login: it asks for a
  // sign-in again.
  play->LogOut();
  play->LoginSilent(Into(silent));
  games.Drain();
  test.Step();
  EXPECT_FALSE(games.signedIn());
  EXPECT_EQ(Json::parse(silent.at(0))["code"], sim::kSignInRequired);
  // ExpectNoTokenLogged covers purchase tokens alone, so the sign-in tokens are compared with the
  // log here.
  for (const auto& token : games.Tokens())
    for (const auto& entry : log.Entries()) EXPECT_EQ(entry.text.find(token), std::string::npos) << entry.text;
}

}  // namespace
