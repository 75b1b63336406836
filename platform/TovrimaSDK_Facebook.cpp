/*
 * Connects the game to the Facebook SDK object for login, app events and purchases. SingtonInit
 * obtains a number for the component, and the handlers given to the SDK carry that number through
 * OnFrameLoop, so it must be set before Init or Login. A login stores its two callbacks, and
 * OnLoginResult later picks one of them. Events take a shorter path: JSON text is flattened into
 * text parameters and logged with the SDK at once.
 */
#include "platform/TovrimaSDK_Facebook.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/OnFrameLoop.h"
#include "platform/TovrimaSDK_AppLovinMAX.h"
#include "platform/sim/SimulatedFacebook.h"
#include "startup/SingtonMng.h"

namespace redoubt {
namespace {

// The members of a JSON object as text parameters; none when the text is not an object.
std::optional<std::map<std::string, std::string>> Parameters(const std::string& text) {
  // The false argument turns parse exceptions off: malformed text gives a discarded value, which
  // fails the object test below.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  std::map<std::string, std::string> out;
  // Strings are stored without quotes and other values as their JSON text:
  // {"a":"x","b":7,"c":null} gives a = x, b = 7 and c = null, the last as a four-letter text.
  for (const auto& [key, value] : json.items()) out[key] = value.is_string() ? value.get<std::string>() : value.dump();
  return out;
}

}  // namespace

TovrimaSDK_Facebook* TovrimaSDK_Facebook::instance() { return SingtonMng::GetMonoDontDestroy<TovrimaSDK_Facebook>(); }

void TovrimaSDK_Facebook::SingtonInit() {
  gameObject()->SetName(receiver);
  // The SDK handlers are given this number instead of the component's pointer; OnDestroy ends the
  // binding.
  number_ = LiveWrapper<Self>::Bind(this);
}
void TovrimaSDK_Facebook::OnDestroy() { LiveWrapper<Self>::Unbind(this); }

void TovrimaSDK_Facebook::Init() {
  sim::SimulatedFacebook::Current().Init(OnFrameLoop<Self>(number_, [](Self& s) { s.OnInitComplete(); }),
                                         OnFrameLoop<Self>(number_, [](Self& s, bool shown) { s.OnHideUnity(shown); }));
}

void TovrimaSDK_Facebook::OnInitComplete() {
  engine::Log::Info(std::string("OnInitCompleteCalled IsLoggedIn='") + (IsLogin() ? "True" : "False") + "' IsInitialized='" +
                    (sim::SimulatedFacebook::Current().initialised() ? "True" : "False") + "'");
}

void TovrimaSDK_Facebook::OnHideUnity(bool isGameShown) {
  engine::Log::Info(std::string("Is game shown: ") + (isGameShown ? "True" : "False"));
}

void TovrimaSDK_Facebook::SetAdvertiserTrackingEnabled(bool v) { sim::SimulatedFacebook::Current().SetAdvertiserTracking(v); }

// One pair of callbacks is kept, so a second Login before the first answer replaces both, and
// either answer then goes to the newer pair.
void TovrimaSDK_Facebook::Login(Callback success, Callback failed) {
  loginSuccAction = std::move(success);
  loginFailAction = std::move(failed);
  sim::SimulatedFacebook::Current().Login({"public_profile", "email"}, OnFrameLoop<Self>(number_, [](Self& s, const sim::FacebookLoginResult& r) {
                                            s.OnLoginResult(r);
                                          }));
}

void TovrimaSDK_Facebook::OnLoginResult(const sim::FacebookLoginResult& result) {
  // Copies: a callback may start the next login, which replaces both.
  Callback success = loginSuccAction, failed = loginFailAction;
  auto fail = [&failed](const std::string& why) {
    if (failed) failed(why);
  };
  // The order of the tests matters: a missing response, then an error, then a cancel, and the raw
  // text is parsed last. A cancelled login is thus reported with its raw text, even an empty one,
  // and not as "Empty Response".
  if (result.none) {
    engine::Log::Info("Null Response");
    fail("Null Response");
  } else if (!result.error.empty()) {
    fail(result.error);
  } else if (result.cancelled) {
    fail(result.raw);
  } else if (result.raw.empty()) {
    fail("Empty Response");
  } else {
    nlohmann::json json = nlohmann::json::parse(result.raw, nullptr, false);
    // Valid JSON is not enough: {"user_id":"42"} is a success, while {"id":"42"} goes to the
    // failure callback with its raw text.
    if (json.is_object() && json.contains("user_id")) {
      if (success) success(result.raw);
    } else {
      fail(result.raw);
    }
  }
}

void TovrimaSDK_Facebook::LogOut() { sim::SimulatedFacebook::Current().LogOut(); }

std::optional<std::string> TovrimaSDK_Facebook::GetFBUserId() {
  std::string id = sim::SimulatedFacebook::Current().UserId();
  if (id.empty()) return std::nullopt;
  return id;
}

// A login is recognised by a non-empty user id, the same test by which GetFBUserId decides between
// an id and none.
bool TovrimaSDK_Facebook::IsLogin() { return !sim::SimulatedFacebook::Current().UserId().empty(); }

void TovrimaSDK_Facebook::Report(const std::string& json, double valueToSum) {
  engine::Log::Warning("Facebook Report " + json);
  auto parameters = Parameters(json);
  if (!parameters || !parameters->count("cmd")) {
    engine::Log::Error("Facebook Report: not a JSON object with a \"cmd\"");
    return;
  }
  sim::FacebookAppEvent event;
  // The command becomes the event's name and is then removed, so it is not sent again as a
  // parameter. {"cmd":"level_up","level":7} is logged as level_up with level = 7.
  event.name = (*parameters)["cmd"];
  parameters->erase("cmd");
  event.valueToSum = valueToSum;
  event.parameters = std::move(*parameters);
  sim::SimulatedFacebook::Current().LogEvent(std::move(event));
}

void TovrimaSDK_Facebook::ReportPurchase(double amount, const std::string& currency, const std::optional<std::string>& jsonArgs) {
  engine::Log::Warning("Facebook Purchase Report " + TovrimaSDK_AppLovinMAX::RevenueText(amount));
  sim::FacebookAppEvent event;
  event.name = "fb_mobile_purchase";
  event.purchaseAmount = amount;
  event.currency = currency;
  // Arguments are optional. Text that is not a JSON object logs an error, but the purchase is
  // still reported, without parameters.
  if (jsonArgs && !jsonArgs->empty()) {
    if (auto parameters = Parameters(*jsonArgs)) event.parameters = std::move(*parameters);
    else engine::Log::Error("Facebook Purchase Report: the arguments are not a JSON object");
  }
  sim::SimulatedFacebook::Current().LogEvent(std::move(event));
}

}  // namespace redoubt
