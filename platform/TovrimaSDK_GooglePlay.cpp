/*
 * Sends sign-in and billing requests to static Java methods and routes the JSON answers back to
 * stored callbacks. Each of the two singletons first registers its receiver name and the method
 * name "CallBack" through Init. A request that expects an answer stores its callback and then
 * calls Java; the answer enters through ReceiveNativeMessage, and its "cmd" selects the callback.
 * There is one slot per kind of request, so a newer request takes over the slot of an unanswered
 * one.
 */
#include "platform/TovrimaSDK_GooglePlay.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/AndroidDevTools.h"
#include "startup/SingtonMng.h"

namespace redoubt {
namespace {

// The answer's command, or none (logged) when the text is not a JSON object with a "cmd" text.
std::optional<std::string> CommandOf(std::string_view who, const std::string& rst) {
  // Parsed without exceptions: malformed text becomes a discarded value, which is not an object
  // and so ends in the error below.
  const nlohmann::json json = nlohmann::json::parse(rst, nullptr, false);
  if (json.is_object()) {
    auto cmd = json.find("cmd");
    if (cmd != json.end() && cmd->is_string()) return cmd->get<std::string>();
  }
  engine::Log::Error(std::string(who) + " CallBack: an answer that is not a JSON object with a \"cmd\" text (" +
                     std::to_string(rst.size()) + " bytes) ignored");
  return std::nullopt;
}

}  // namespace

TovrimaSDK_GooglePlay* TovrimaSDK_GooglePlay::instance() { return SingtonMng::GetMonoDontDestroy<TovrimaSDK_GooglePlay>(); }
// The object's name must equal the receiver text that Init passes to Java, since answers are
// addressed to that name.
void TovrimaSDK_GooglePlay::SingtonInit() { gameObject()->SetName(receiver); }

void TovrimaSDK_GooglePlay::Init() { AndroidDevTools::CallJavaStatic(java_class, "InitReceiver", {receiver, std::string("CallBack")}); }
void TovrimaSDK_GooglePlay::Login(Callback callback) {
  // Stored before the Java call, so an answer cannot meet the callback of an earlier request.
  loginCallback = std::move(callback);
  AndroidDevTools::CallJavaStatic(java_class, "Login");
}
void TovrimaSDK_GooglePlay::LoginSilent(Callback callback) {
  // Shares its slot with Login: whichever of the two was called last receives the next "login"
  // answer.
  loginCallback = std::move(callback);
  AndroidDevTools::CallJavaStatic(java_class, "LoginSilent");
}
void TovrimaSDK_GooglePlay::LogOut() { AndroidDevTools::CallJavaStatic(java_class, "LogOut"); }
void TovrimaSDK_GooglePlay::ShowAppReview() { AndroidDevTools::CallJavaStatic(java_class, "ShowAppReview"); }
void TovrimaSDK_GooglePlay::SetDebugAble() { AndroidDevTools::CallJavaStatic(java_class, "SetDebugAble"); }

void TovrimaSDK_GooglePlay::CallBack(const std::string& rst) {
  auto cmd = CommandOf("TovrimaSDK_GooglePlay", rst);
  // An empty optional also differs from "login", so this one test drops both unreadable answers
  // and other commands.
  if (cmd != "login") return;
  if (Callback callback = loginCallback) callback(rst);  // a copy: the callback may replace itself
}

bool TovrimaSDK_GooglePlay::ReceiveNativeMessage(std::string_view method, const std::string& data) {
  // The result tells whether the method name was recognised, not whether the text was usable: a
  // malformed answer to "CallBack" still returns true.
  if (method != "CallBack") return false;
  CallBack(data);
  return true;
}

TovrimaSDK_GooglePlayPay* TovrimaSDK_GooglePlayPay::instance() { return SingtonMng::GetMonoDontDestroy<TovrimaSDK_GooglePlayPay>(); }
void TovrimaSDK_GooglePlayPay::SingtonInit() { gameObject()->SetName(receiver); }

void TovrimaSDK_GooglePlayPay::Init() {
  // The receiver is registered before billing is set up, so answers from billing already have a
  // destination.
  AndroidDevTools::CallJavaStatic(java_class, "InitReceiver", {receiver, std::string("CallBack")});
  AndroidDevTools::CallJavaStatic(java_class, "InitBilling");
}
void TovrimaSDK_GooglePlayPay::ConnectBilling(Callback cb) {
  icbConnect = std::move(cb);
  AndroidDevTools::CallJavaStatic(java_class, "ConnectBilling");
}
void TovrimaSDK_GooglePlayPay::QuerySkuDetails(const std::string& queryType, const std::vector<std::string>& skus, Callback cb) {
  icbQuerySkuDetails = std::move(cb);
  AndroidDevTools::CallJavaStatic(java_class, "QuerySkuDetails", {queryType, skus});
}
void TovrimaSDK_GooglePlayPay::QueryPurchase(const std::string& queryType, Callback cb) {
  icbQueryPurchase = std::move(cb);
  AndroidDevTools::CallJavaStatic(java_class, "QueryPurchase", {queryType});
}
void TovrimaSDK_GooglePlayPay::Buy(const std::string& skuID, Callback cb) {
  icbBuy = std::move(cb);
  AndroidDevTools::CallJavaStatic(java_class, "Buy", {skuID});
}
void TovrimaSDK_GooglePlayPay::Consume(const std::string& purchaseToken, Callback cb) {
  icbConsume = std::move(cb);
  AndroidDevTools::CallJavaStatic(java_class, "Consume", {purchaseToken});
}

void TovrimaSDK_GooglePlayPay::CallBack(const std::string& rst) {
  auto cmd = CommandOf("TovrimaSDK_GooglePlayPay", rst);
  if (!cmd) return;
  // Pairs each command with the member that holds its callback; a new kind of answer needs a row
  // here. The last two rows are not replies to a request method of this class: their callbacks are
  // set directly on the fields.
  static constexpr std::pair<std::string_view, Callback TovrimaSDK_GooglePlayPay::*> kRoutes[] = {
      {"ConnectBilling", &Self::icbConnect},       {"QuerySkuDetails", &Self::icbQuerySkuDetails},
      {"QueryPurchase", &Self::icbQueryPurchase},  {"Buy", &Self::icbBuy},
      {"Consume", &Self::icbConsume},              {"UpdatePurchases", &Self::onUpdatePurchases},
      {"OnBillingDisconnected", &Self::onBillingServerDisconnect},
  };
  for (const auto& [name, field] : kRoutes) {
    // Names must match exactly, including case. A command without a row falls out of the loop and
    // is ignored without a log line.
    if (*cmd != name) continue;
    if (Callback callback = this->*field) callback(rst);  // a copy, as above
    // Ends the search even when the matching slot is empty; such an answer is dropped.
    return;
  }
}

bool TovrimaSDK_GooglePlayPay::ReceiveNativeMessage(std::string_view method, const std::string& data) {
  if (method != "CallBack") return false;
  CallBack(data);
  return true;
}

}  // namespace redoubt
