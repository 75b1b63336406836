// Sign in with Apple. This platform has none: a login answers at once, once, with code -1 and starts
// nothing (so no second, contradicting answer can follow).
#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"
#include "startup/SingtonMng.h"

namespace redoubt {

class TovrimaSDK_SignInWithApple : public engine::Component, public ISington {
  REDOUBT_CLASS(TovrimaSDK_SignInWithApple, engine::Component)
 public:
  using Callback = std::function<void(std::string)>;
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr>("instance");
    d.template field<&Self::callback>("callback");
    d.template method<&Self::Login>("Login");
  }
  static inline std::string receiver = "SDK_SignInWithApple";

  Callback callback;

  static TovrimaSDK_SignInWithApple* instance() { return SingtonMng::GetMono<TovrimaSDK_SignInWithApple>(); }
  void Login(Callback cb);
  void SingtonInit() override;
};

}  // namespace redoubt
