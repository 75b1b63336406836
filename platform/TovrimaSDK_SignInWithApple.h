// Sign in with Apple. The plug-in's component sits on the wrapper's object. Where the device has no
// Apple sign-in (this platform), a login answers at once, once, with code -1 and starts nothing, so no
// second, contradicting answer can follow. Where it has, the completion comes later from the
// service's thread and is carried to the frame loop: code 0 with the credential, or -1 with the
// error. The identity token goes to the callback only, never to the log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "startup/SingtonMng.h"

namespace redoubt {

namespace sim {
struct AppleCredential;
}

class TovrimaSDK_SignInWithApple : public engine::Component, public ISington {
  REDOUBT_CLASS(TovrimaSDK_SignInWithApple, engine::Component)
 public:
  using Callback = std::function<void(std::string)>;
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template field<&Self::callback>("callback");
    d.template method<&Self::Login>("Login");
  }
  static inline std::string receiver = "SDK_SignInWithApple";

  Callback callback;

  static TovrimaSDK_SignInWithApple* instance() { return SingtonMng::GetMono<TovrimaSDK_SignInWithApple>(); }
  void Login(Callback cb);
  // The completion handler, on the frame loop.
  void OnLoginCompleted(const sim::AppleCredential& credential);

  void SingtonInit() override;
  void OnDestroy() override;

 private:
  uint64_t number_ = 0;
};

}  // namespace redoubt
