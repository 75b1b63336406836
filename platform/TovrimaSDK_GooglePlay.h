// Google Play Games sign-in and Google Play Billing through the Android side. Answers come back to
// the receiver objects "SDK_GooglePlay" and "SDK_GooglePlayPay" as JSON texts whose "cmd" names the
// request; the text goes unchanged to the callback of the latest request of that kind. A text that is
// not a JSON object with a "cmd" text is logged (without its content, which may hold tokens) and
// ignored. Frame loop only; answers from Android threads arrive through NativeMessages.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "platform/NativeMessages.h"
#include "startup/ISington.h"

namespace redoubt {

class TovrimaSDK_GooglePlay : public engine::Component, public ISington, public NativeMessageReceiver {
  REDOUBT_CLASS(TovrimaSDK_GooglePlay, engine::Component)
 public:
  using Callback = std::function<void(std::string)>;
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template field<&Self::loginCallback>("loginCallback");
    d.template method<&Self::Init>("Init");
    d.template method<&Self::Login>("Login");
    d.template method<&Self::LoginSilent>("LoginSilent");
    d.template method<&Self::LogOut>("LogOut");
    d.template method<&Self::ShowAppReview>("ShowAppReview");
    d.template method<&Self::SetDebugAble>("SetDebugAble");
    d.template method<&Self::CallBack>("CallBack");
  }
  static constexpr std::string_view java_class = "com.tovrima.tovrima_googleplay.GooglePlayAPI";
  static inline std::string receiver = "SDK_GooglePlay";

  Callback loginCallback;

  static TovrimaSDK_GooglePlay* instance();
  void Init();
  void Login(Callback callback);
  void LoginSilent(Callback callback);
  void LogOut();
  void ShowAppReview();
  void SetDebugAble();
  void CallBack(const std::string& rst);

  void SingtonInit() override;
  bool ReceiveNativeMessage(std::string_view method, const std::string& data) override;
};

class TovrimaSDK_GooglePlayPay : public engine::Component, public ISington, public NativeMessageReceiver {
  REDOUBT_CLASS(TovrimaSDK_GooglePlayPay, engine::Component)
 public:
  using Callback = std::function<void(std::string)>;
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template field<&Self::onBillingServerDisconnect>("onBillingServerDisconnect");
    d.template field<&Self::onUpdatePurchases>("onUpdatePurchases");
    d.template field<&Self::icbConnect>("icbConnect");
    d.template field<&Self::icbQuerySkuDetails>("icbQuerySkuDetails");
    d.template field<&Self::icbQueryPurchase>("icbQueryPurchase");
    d.template field<&Self::icbBuy>("icbBuy");
    d.template field<&Self::icbConsume>("icbConsume");
    d.template method<&Self::Init>("Init");
    d.template method<&Self::ConnectBilling>("ConnectBilling");
    d.template method<&Self::QuerySkuDetails>("QuerySkuDetails");
    d.template method<&Self::QueryPurchase>("QueryPurchase");
    d.template method<&Self::Buy>("Buy");
    d.template method<&Self::Consume>("Consume");
    d.template method<&Self::CallBack>("CallBack");
  }
  static constexpr std::string_view java_class = "com.tovrima.tovrima_googleplay_pay.GooglePlayPayAPI";
  static inline std::string receiver = "SDK_GooglePlayPay";

  Callback onBillingServerDisconnect, onUpdatePurchases;
  Callback icbConnect, icbQuerySkuDetails, icbQueryPurchase, icbBuy, icbConsume;

  static TovrimaSDK_GooglePlayPay* instance();
  void Init();
  void ConnectBilling(Callback cb);
  void QuerySkuDetails(const std::string& queryType, const std::vector<std::string>& skus, Callback cb);
  void QueryPurchase(const std::string& queryType, Callback cb);
  void Buy(const std::string& skuID, Callback cb);
  void Consume(const std::string& purchaseToken, Callback cb);
  void CallBack(const std::string& rst);

  void SingtonInit() override;
  bool ReceiveNativeMessage(std::string_view method, const std::string& data) override;
};

}  // namespace redoubt
