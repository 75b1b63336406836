/*
 * Shows a login window built from a template and brings Facebook results into one JSON shape for
 * the caller. Login closes an open window, creates the page, shows the enabled buttons and gives
 * the close, Google and Facebook buttons their click handlers. Facebook answers pass through
 * FacebookSuccess or FacebookFailure, which add a code and a login type; Google answers reach the
 * callback as they came. The result handlers leave the window open, so closing it takes
 * CloseWindow or another Login.
 */
#include "platform/TovrimaSDK_RuzLogin.h"

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ObjectTemplate.h"
#include "engine/Resources.h"
#include "engine/text/Text.h"
#include "platform/PlatformClasses.h"
#include "platform/TovrimaSDK_Facebook.h"
#include "platform/TovrimaSDK_GooglePlay.h"
#include "startup/SingtonMng.h"

namespace redoubt {

void RuzReplaceAppName::OnEnable() {
  if (done_) return;
  // Set before the text is looked up, so the replacement is tried on the first enable and not
  // again, even if no text was found.
  done_ = true;
  auto* text = gameObject()->GetInterface<engine::Text>();
  if (!text) return;
  static const std::string kMark = "%游戏名称%";
  std::string value = text->text();
  // The search goes on behind the inserted name, so a name containing the mark cannot loop
  // forever. With a mark at 10 and a name of 4 bytes, it resumes at 14.
  for (size_t at = value.find(kMark); at != std::string::npos; at = value.find(kMark, at + engine::Application::productName().size()))
    value.replace(at, kMark.size(), engine::Application::productName());
  text->SetText(value);
}

TovrimaSDK_RuzLogin* TovrimaSDK_RuzLogin::instance() { return SingtonMng::GetMonoDontDestroy<TovrimaSDK_RuzLogin>(); }
void TovrimaSDK_RuzLogin::SingtonInit() { gameObject()->SetName(receiver); }

std::string TovrimaSDK_RuzLogin::FacebookSuccess(const std::string& msg) {
  nlohmann::json json = nlohmann::json::parse(msg, nullptr, false);
  if (!json.is_object()) return FacebookFailure(msg);
  json["code"] = 0;
  // Copies the user id under a common key: {"user_id":"42"} gains code 0, id "42" and login_type
  // "FaceBook", and keeps user_id.
  json["id"] = json.contains("user_id") ? json["user_id"] : nlohmann::json("");
  json["login_type"] = "FaceBook";
  return json.dump();
}

std::string TovrimaSDK_RuzLogin::FacebookFailure(const std::string& msg) {
  nlohmann::json json = nlohmann::json::parse(msg, nullptr, false);
  // Plain text is wrapped: "Null Response" becomes an object with that msg, code -1 and the login
  // type. An object keeps its own members.
  if (!json.is_object()) json = nlohmann::json{{"msg", msg}};
  json["code"] = -1;
  if (!json.contains("msg")) json["msg"] = "";
  json["login_type"] = "FaceBook";
  return json.dump();
}

void TovrimaSDK_RuzLogin::Login(Callback cb) {
  CloseWindow();
  RegisterPlatformClasses();  // the template names this folder's classes
  auto prefab = engine::Resources::Load<engine::ObjectTemplate>(kTemplate);
  engine::GameObject* go = prefab ? prefab->Instantiate() : nullptr;
  RuzLoginPage* page = go ? go->GetComponentInChildren<RuzLoginPage>(true) : nullptr;
  if (!page) {
    engine::Log::Error(std::string("TovrimaSDK_RuzLogin: the template ") + kTemplate + " is missing or has no RuzLoginPage");
    // Removes an instance without a page, which CloseWindow could not find later because
    // loginPanel is not set.
    if (go) engine::Object::Destroy(go);
    return;
  }
  loginPanel = page;
  // The buttons are weak references, so a template may leave some out.
  auto show = [](const engine::Weak<engine::Button>& button, bool visible) {
    if (button) button->gameObject()->SetActive(visible);
  };
  show(page->appleBtn, appleSignInEnabled);
  show(page->googleBtn, googlePlaySignInEnabled);
  show(page->fbBtn, faceBookSignInEnabled);
  show(page->closeBtn, canClose);
  if (page->closeBtn) page->closeBtn->onClick()->AddListener([] { instance()->CloseWindow(); });
  if (page->googleBtn) page->googleBtn->onClick()->AddListener([cb] { TovrimaSDK_GooglePlay::instance()->Login(cb); });
  if (page->fbBtn)
    page->fbBtn->onClick()->AddListener([cb] {
      TovrimaSDK_Facebook::instance()->Login([cb](std::string msg) { if (cb) cb(FacebookSuccess(msg)); },
                                             [cb](std::string msg) { if (cb) cb(FacebookFailure(msg)); });
    });
}

void TovrimaSDK_RuzLogin::LoginGoogleSilent(Callback cb) { TovrimaSDK_GooglePlay::instance()->Login(std::move(cb)); }

void TovrimaSDK_RuzLogin::Logout(const std::string& loginType) {
  // Expects the spelling that the Facebook results carry in login_type; other values do nothing.
  if (loginType == "FaceBook") TovrimaSDK_Facebook::instance()->LogOut();
  else if (loginType == "Google") TovrimaSDK_GooglePlay::instance()->LogOut();
}

void TovrimaSDK_RuzLogin::CloseWindow() {
  // Does nothing when no window is open, so Login can call it unconditionally.
  if (loginPanel) engine::Object::Destroy(loginPanel->gameObject());
  loginPanel.reset();
}

}  // namespace redoubt
