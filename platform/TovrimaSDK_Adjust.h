// Attribution and revenue reports. A store purchase is verified by the attribution service first;
// only a verified ("passed") purchase reports revenue. Purchase tokens and receipts go to the
// service and nowhere else (never to the log).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "platform/TovrimaSDKAutoInitSteps.h"
#include "startup/ISington.h"

namespace redoubt {

class TovrimaSDK_Adjust : public engine::Component, public ISington {
  REDOUBT_CLASS(TovrimaSDK_Adjust, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template field<&Self::IOS_APP_TOKEN>("IOS_APP_TOKEN");
    d.template field<&Self::event_token>("event_token");
    d.template field<&Self::isInit>("isInit");
    d.template method<&Self::InitManual>("InitManual");
    d.template method<&Self::Init>("Init");
    d.template method<&Self::InitAdjust>("InitAdjust");
    d.template method<&Self::InitPurchase>("InitPurchase");
    d.template method<&Self::ReportPurchaseAndroid>("ReportPurchaseAndroid");
    d.template method<&Self::ReportPurchaseiOS>("ReportPurchaseiOS");
    d.template method<&Self::ReportPurchaseDirect>("ReportPurchaseDirect");
    d.template method<&Self::Report>("Report");
  }

  static inline std::string receiver = "SDK_Adjust";
  std::string IOS_APP_TOKEN;
  std::string event_token;
  // The start-up step kept for a start the scripts make later (host only: the step is not a script class).
  std::shared_ptr<TovrimaSDK_AdjustAutoInit> creater;
  bool isInit = false;

  static TovrimaSDK_Adjust* instance();

  void PreInit(std::shared_ptr<TovrimaSDK_AdjustAutoInit> step) { creater = std::move(step); }
  // The kept step's start: its Android token, started, purchase verification in production.
  void InitManual();
  void Init(std::function<void()> finish, const std::string& token);
  void InitAdjust(const std::string& token);
  // environment: 0 sandbox, 1 production.
  void InitPurchase(const std::string& token, int environment);
  void ReportPurchaseAndroid(const std::string& sku, const std::string& orderID, const std::string& itemToken,
                             const std::string& eventToken, double amount, const std::string& currency);
  void ReportPurchaseiOS(const std::string& sku, const std::string& orderID, const std::string& receipt,
                         const std::string& eventToken, double amount, const std::string& currency);
  void ReportPurchaseDirect(const std::string& eventToken, const std::string& orderID, double amount, const std::string& currency);
  // param: a JSON object; "cmd" is the event token, every other member a partner parameter.
  void Report(const std::string& param);

  void SingtonInit() override;
  void OnDestroy() override;

 private:
  void OnVerified(const std::string& state, const std::string& eventToken, const std::string& orderID, double amount,
                  const std::string& currency);
  uint64_t number_ = 0;  // for answers from the service's thread
};

}  // namespace redoubt
