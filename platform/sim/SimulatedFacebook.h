// The Facebook SDK as a game meets it: it starts, and login answers come, later on the SDK's thread,
// as the control surface planned; it reports hiding and showing the game from there too; app events
// and purchases are recorded as sent.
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

  // Starts the SDK: `initialised` runs on its thread once it is ready; `gameShown(shown)` runs there
  // whenever the SDK hides the game behind its own screens or shows it again.
  void Init(std::function<void()> initialised, std::function<void(bool shown)> gameShown);
  void Login(std::vector<std::string> permissions, Answer answer);
  void LogOut();
  void LogEvent(FacebookAppEvent event);
  void SetAdvertiserTracking(bool enabled) { advertiserTracking = enabled; }

  // The control surface.
  void PlanLogin(FacebookLoginResult result);
  // The SDK covers the game with its own screen (false) or gives it back (true).
  void ShowGame(bool shown);
  bool initialised() const;
  void Drain() { thread_.Drain(); }
  std::vector<FacebookAppEvent> Events() const;

  // Frame-loop state.
  bool advertiserTracking = false;
  std::vector<std::string> lastPermissions;
  std::string UserId() const;  // empty when logged out

 private:
  mutable std::mutex mutex_;
  FacebookLoginResult planned_;
  std::string userId_;
  std::vector<FacebookAppEvent> events_;
  bool initialised_ = false;
  std::function<void(bool)> gameShown_;
  ServiceThread thread_;
};

}  // namespace redoubt::sim
