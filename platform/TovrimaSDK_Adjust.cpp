/*
 * Sends purchases and custom events to the attribution service on behalf of the scripts. A start
 * call opens the service and sets isInit; until then the report methods drop what they are given
 * without a log line. Store purchases go out for verification first, and the answer returns
 * through OnFrameLoop to OnVerified, which passes it on to ReportPurchaseDirect. Report skips
 * verification and turns a JSON text straight into an event.
 */
#include "platform/TovrimaSDK_Adjust.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/OnFrameLoop.h"
#include "platform/sim/SimulatedAttribution.h"
#include "startup/SingtonMng.h"

namespace redoubt {
namespace {
// Any value other than 1 counts as sandbox.
const char* EnvironmentName(int environment) { return environment == 1 ? "production" : "sandbox"; }
}  // namespace

TovrimaSDK_Adjust* TovrimaSDK_Adjust::instance() { return SingtonMng::GetMonoDontDestroy<TovrimaSDK_Adjust>(); }

void TovrimaSDK_Adjust::OnDestroy() { LiveWrapper<TovrimaSDK_Adjust>::Unbind(this); }

void TovrimaSDK_Adjust::SingtonInit() {
  gameObject()->SetName(receiver);
  // Answers are addressed by this number instead of a pointer, since one may arrive after the
  // component is gone; OnDestroy ends the binding.
  number_ = LiveWrapper<TovrimaSDK_Adjust>::Bind(this);
}

// Does nothing unless PreInit has stored a step, which happens when the asset's isAutoActive is
// off.
void TovrimaSDK_Adjust::InitManual() {
  if (!creater) return;
  InitAdjust(creater->ANDROID_APP_TOKEN);
  isInit = true;
  InitPurchase(creater->ANDROID_APP_TOKEN, static_cast<int>(AdjustEnvironment::Production));
}

// Starts attribution alone; purchase verification needs its own InitPurchase call.
void TovrimaSDK_Adjust::Init(std::function<void()> finish, const std::string& token) {
  InitAdjust(token);
  if (finish) finish();
  isInit = true;
}

// Leaves isInit untouched, so whoever calls this directly must set it before reports go through.
// The "Adjust" object is looked up first so that a repeated start does not create a second one.
void TovrimaSDK_Adjust::InitAdjust(const std::string& token) {
  // Production, the quietest log level, sending in the background.
  if (!engine::GameObject::Find("Adjust")) engine::Object::DontDestroyOnLoad(engine::GameObject::Create("Adjust"));
  sim::SimulatedAttribution::Current().Start(token, "production");
}

void TovrimaSDK_Adjust::InitPurchase(const std::string& token, int environment) {
  sim::SimulatedAttribution::Current().StartVerification(token, EnvironmentName(environment));
}

void TovrimaSDK_Adjust::ReportPurchaseAndroid(const std::string& sku, const std::string& orderID, const std::string& itemToken,
                                              const std::string& eventToken, double amount, const std::string& currency) {
  if (!isInit) return;
  engine::Log::Info("ReportPurchaseAndroid " + sku + " " + orderID);
  // The purchase details are captured by value because the answer comes after this call has
  // returned and its reference parameters may be gone. The item token goes into the request but
  // not into the log line above.
  sim::SimulatedAttribution::Current().VerifyAndroid(
      sku, itemToken, "", OnFrameLoop<TovrimaSDK_Adjust>(number_, [eventToken, orderID, amount, currency](TovrimaSDK_Adjust& a, const std::string& state) {
        a.OnVerified(state, eventToken, orderID, amount, currency);
      }));
}

void TovrimaSDK_Adjust::ReportPurchaseiOS(const std::string& sku, const std::string& orderID, const std::string& receipt,
                                          const std::string& eventToken, double amount, const std::string& currency) {
  if (!isInit) return;
  engine::Log::Info("ReportPurchaseiOS " + sku + " " + orderID);
  sim::SimulatedAttribution::Current().VerifyIos(
      receipt, orderID, sku, OnFrameLoop<TovrimaSDK_Adjust>(number_, [eventToken, orderID, amount, currency](TovrimaSDK_Adjust& a, const std::string& state) {
        a.OnVerified(state, eventToken, orderID, amount, currency);
      }));
}

void TovrimaSDK_Adjust::OnVerified(const std::string& state, const std::string& eventToken, const std::string& orderID, double amount,
                                   const std::string& currency) {
  engine::Log::Info("purchase verification " + orderID + ": " + state);
  // Any other state is only logged, and no revenue is reported for that order.
  if (state == "passed") ReportPurchaseDirect(eventToken, orderID, amount, currency);
}

// Reports revenue without verification of its own, so a script calling it directly vouches for the
// purchase. The order id travels as the transaction id.
void TovrimaSDK_Adjust::ReportPurchaseDirect(const std::string& eventToken, const std::string& orderID, double amount,
                                             const std::string& currency) {
  if (!isInit) return;
  sim::AttributionEvent event;
  event.token = eventToken;
  event.revenue = amount;
  event.currency = currency;
  event.transactionId = orderID;
  sim::SimulatedAttribution::Current().Track(std::move(event));
}

void TovrimaSDK_Adjust::Report(const std::string& param) {
  if (!isInit) return;
  // With exceptions switched off, malformed text yields a discarded value, which fails the
  // is_object test below. That test must come first, as the lookups after it need an object.
  nlohmann::json json = nlohmann::json::parse(param, nullptr, false);
  if (!json.is_object() || !json.contains("cmd") || !json["cmd"].is_string()) {
    engine::Log::Error("TovrimaSDK_Adjust Report: not a JSON object with a \"cmd\" text: " + param);
    return;
  }
  sim::AttributionEvent event;
  event.token = json["cmd"].get<std::string>();
  // Removed so that the loop does not send the event token again as a partner parameter.
  // {"cmd":"abc","level":5,"name":"x"} becomes token abc with level = 5 and name = x; strings are
  // taken as they are because dump() would add quotes.
  json.erase("cmd");
  for (const auto& [key, value] : json.items())
    event.partnerParameters.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
  sim::SimulatedAttribution::Current().Track(std::move(event));
}

}  // namespace redoubt
