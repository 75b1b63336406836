#include "platform/TovrimaSDK_SignInWithApple.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"

namespace redoubt {

void TovrimaSDK_SignInWithApple::SingtonInit() { gameObject()->SetName(receiver); }

void TovrimaSDK_SignInWithApple::Login(Callback cb) {
  callback = std::move(cb);
  engine::Log::Info("Sign in with Apple login Begin");
  const std::string answer = nlohmann::json{{"code", -1}, {"msg", "该平台不支持苹果账号登录"}}.dump();
  engine::Log::Error("Sign in with apple err call back " + answer);
  if (Callback call = callback) call(answer);
}

}  // namespace redoubt
