// The Facebook SDK as a game meets it: login answers come later, on the SDK's thread, as the result
// the control surface planned; app events and purchases are recorded as sent.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/ServiceThread.h"

namespace redoubt::sim {

// One login result; `none` stands for the SDK handing back no result at all.
struct FacebookLoginResult {
  bool none = false;
  std::string error;
  bool cancelled = false;
  std::string raw;
  std::string userId;  // the SDK's current user after this login (empty: unchanged)
};

struct FacebookAppEvent {
  std::string name;
  std::optional<double> valueToSum;
  std::map<std::string, std::string> parameters;
  std::optional<double> purchaseAmount;
  std::string currency;
};

class SimulatedFacebook {
 public:
  static SimulatedFacebook& Current();  // frame loop
  using Answer = std::function<void(const FacebookLoginResult&)>;

  void Init() { initialised_ = true; }
  void Login(std::vector<std::string> permissions, Answer answer);
  void LogOut();
  void LogEvent(FacebookAppEvent event);
  void SetAdvertiserTracking(bool enabled) { advertiserTracking = enabled; }

  // The control surface.
  void PlanLogin(FacebookLoginResult result);
  void Drain() { thread_.Drain(); }
  std::vector<FacebookAppEvent> Events() const;

  // Frame-loop state.
  bool initialised_ = false;
  bool advertiserTracking = false;
  std::vector<std::string> lastPermissions;
  std::string UserId() const;  // empty when logged out

 private:
  mutable std::mutex mutex_;
  FacebookLoginResult planned_;
  std::string userId_;
  std::vector<FacebookAppEvent> events_;
  ServiceThread thread_;
};

}  // namespace redoubt::sim
