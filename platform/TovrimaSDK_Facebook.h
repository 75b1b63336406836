// Facebook login and app events. The SDK answers a login later, on its own thread; the answer is
// carried to the frame loop and sorted into success (a raw result whose JSON has "user_id") or
// failure. Login results go to the scripts only, never to the log.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "startup/ISington.h"

namespace redoubt {

namespace sim {
struct FacebookLoginResult;
}

class TovrimaSDK_Facebook : public engine::Component, public ISington {
  REDOUBT_CLASS(TovrimaSDK_Facebook, engine::Component)
 public:
  using Callback = std::function<void(std::string)>;
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template field<&Self::loginSuccAction>("loginSuccAction");
    d.template field<&Self::loginFailAction>("loginFailAction");
    d.template method<&Self::Init>("Init");
    d.template method<&Self::SetAdvertiserTrackingEnabled>("SetAdvertiserTrackingEnabled");
    d.template method<&Self::Login>("Login");
    d.template method<&Self::LogOut>("LogOut");
    d.template method<&Self::GetFBUserId>("GetFBUserId");
    d.template method<&Self::IsLogin>("IsLogin");
    d.template method<&Self::Report>("Report");
    d.template method<&Self::ReportPurchase>("ReportPurchase");
  }
  static inline std::string receiver = "SDK_Facebook";

  Callback loginSuccAction, loginFailAction;

  static TovrimaSDK_Facebook* instance();
  void Init();
  void SetAdvertiserTrackingEnabled(bool v);
  void Login(Callback success, Callback failed);
  void LogOut();
  std::optional<std::string> GetFBUserId();
  bool IsLogin();
  // json: an object whose "cmd" names the event; every other member is a parameter.
  void Report(const std::string& json, double valueToSum);
  void ReportPurchase(double amount, const std::string& currency, const std::optional<std::string>& jsonArgs);

  // The SDK's handlers, on the frame loop: initialised, the game hidden or shown, the result ladder.
  void OnInitComplete();
  void OnHideUnity(bool isGameShown);
  void OnLoginResult(const sim::FacebookLoginResult& result);

  void SingtonInit() override;
  void OnDestroy() override;

 private:
  uint64_t number_ = 0;
};

}  // namespace redoubt
