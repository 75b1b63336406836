// The ready-made overseas login panel: the built-in template "RuzLoginPage" with a button per
// enabled provider. Google and Facebook logins answer the scripts' callback with one JSON text each;
// a Facebook failure always arrives as {"code":-1,"msg":...,"login_type":"FaceBook"}.
#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Weak.h"
#include "engine/ui/Selectable.h"
#include "startup/ISington.h"

namespace redoubt {

class RuzLoginPage : public engine::Component {
  REDOUBT_CLASS(RuzLoginPage, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::closeBtn>("closeBtn");
    d.template field<&Self::appleBtn>("appleBtn");
    d.template field<&Self::fbBtn>("fbBtn");
    d.template field<&Self::googleBtn>("googleBtn");
  }
  engine::Weak<engine::Button> closeBtn, appleBtn, fbBtn, googleBtn;
};

// Replaces "%游戏名称%" in the text on its object with the product name, when first active.
class RuzReplaceAppName : public engine::Component {
  REDOUBT_CLASS(RuzReplaceAppName, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}
  void OnEnable() override;

 private:
  bool done_ = false;
};

class TovrimaSDK_RuzLogin : public engine::Component, public ISington {
  REDOUBT_CLASS(TovrimaSDK_RuzLogin, engine::Component)
 public:
  using Callback = std::function<void(std::string)>;
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template field<&Self::appleSignInEnabled>("appleSignInEnabled");
    d.template field<&Self::googlePlaySignInEnabled>("googlePlaySignInEnabled");
    d.template field<&Self::faceBookSignInEnabled>("faceBookSignInEnabled");
    d.template field<&Self::canClose>("canClose");
    d.template field<&Self::loginPanel>("loginPanel");
    d.template method<&Self::Login>("Login");
    d.template method<&Self::LoginGoogleSilent>("LoginGoogleSilent");
    d.template method<&Self::Logout>("Logout");
    d.template method<&Self::CloseWindow>("CloseWindow");
  }
  static inline std::string receiver = "SDK_RuzLogin";
  static constexpr const char* kTemplate = "RuzLoginPage";

  bool appleSignInEnabled = false;
  bool googlePlaySignInEnabled = true;
  bool faceBookSignInEnabled = true;
  bool canClose = true;
  engine::Weak<RuzLoginPage> loginPanel;

  static TovrimaSDK_RuzLogin* instance();
  void Login(Callback cb);
  void LoginGoogleSilent(Callback cb);
  void Logout(const std::string& loginType);
  void CloseWindow();
  // The Facebook answers as the panel passes them on.
  static std::string FacebookSuccess(const std::string& msg);
  static std::string FacebookFailure(const std::string& msg);

  void SingtonInit() override;
};

}  // namespace redoubt
