/*
 * Passes a login request to the plug-in component and turns the resulting credential into one JSON
 * text for the stored callback. SingtonInit has to come before Login: it adds the component Login
 * looks up and binds the number the completion handler is made with. The answer is given inside
 * Login when sign-in is unsupported, otherwise later by OnLoginCompleted. Both read the one
 * callback member, which holds just the latest caller's function.
 */
#include "platform/TovrimaSDK_SignInWithApple.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/OnFrameLoop.h"
#include "platform/SignInWithApple.h"

namespace redoubt {

void TovrimaSDK_SignInWithApple::SingtonInit() {
  gameObject()->SetName(receiver);
  gameObject()->AddComponent<SignInWithApple>();
  number_ = LiveWrapper<Self>::Bind(this);
}

void TovrimaSDK_SignInWithApple::OnDestroy() { LiveWrapper<Self>::Unbind(this); }

void TovrimaSDK_SignInWithApple::Login(Callback cb) {
  callback = std::move(cb);
  engine::Log::Info("Sign in with Apple login Begin");
  auto* signIn = gameObject()->GetComponent<SignInWithApple>();
  if (!signIn || !signIn->IsSupported()) {
    const std::string answer = nlohmann::json{{"code", -1}, {"msg", "该平台不支持苹果账号登录"}}.dump();
    engine::Log::Error("Sign in with apple err call back " + answer);
    if (Callback call = callback) call(answer);
    return;
  }
  // The handler is built from number_ and receives the object as Self& when it runs, so the lambda
  // captures no pointer.
  signIn->Login(OnFrameLoop<Self>(number_, [](Self& s, const sim::AppleCredential& c) { s.OnLoginCompleted(c); }));
}

void TovrimaSDK_SignInWithApple::OnLoginCompleted(const sim::AppleCredential& c) {
  engine::Log::Info("Sign in with Apple login has completed. credentialState: " + c.credentialState + ", error: " + c.error +
                    ", displayName: " + c.displayName + ", detectionStatus: " + c.detectionStatus + ", userId: " + c.userId);
  Callback call = callback;  // a copy: the callback may start the next login
  // The error text alone decides between failure and success; credentialState is logged but not
  // consulted.
  if (!c.error.empty()) {
    engine::Log::Error("Sign in with apple err call back " + c.error);
    if (call) call(nlohmann::json{{"code", -1}, {"msg", c.error}}.dump());
    return;
  }
  if (call)
    call(nlohmann::json{{"code", 0},
                        {"name", c.displayName},
                        {"id", c.userId},
                        {"token", c.identityToken},
                        {"status", c.detectionStatus},
                        {"email", c.email},
                        {"login_type", "Apple"}}
             .dump());
}

}  // namespace redoubt
