// The ad network as a game meets it, on this machine: it starts later on its own thread, loads ad
// units by id, shows them and reports what happened from its thread, never from the frame loop. Tests
// and the demo steer it through the control surface below; scripts never see it.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/ServiceThread.h"

namespace redoubt::sim {

enum class AdKind { Rewarded, Interstitial, RewardedInterstitial };

// The network's events, called on its thread.
struct AdEvents {
  std::function<void(const std::string& id, const std::string& info)> loaded;
  std::function<void(const std::string& id, int code, const std::string& message)> loadFailed;
  std::function<void(const std::string& id, const std::string& message)> displayFailed;
  std::function<void(const std::string& id, double revenue, const std::string& network)> displayed;
  std::function<void(const std::string& id)> clicked;
  std::function<void(const std::string& id)> hidden;
  std::function<void(const std::string& id)> revenuePaid;
  std::function<void(const std::string& id)> rewarded;
};

// How the network answers for one unit id.
struct AdPlan {
  std::optional<std::pair<int, std::string>> loadFailure;  // no fill, network error, ...
  std::optional<std::string> displayFailure;
  bool clicked = false;
  bool watchedToEnd = true;  // false: the user closes before the reward
  bool reportsPaid = true;
  double revenue = 0.0125;
  std::string network = "SimNetwork";
};

class SimulatedAdNetwork {
 public:
  // The network of the current engine (made on first use, frame loop).
  static SimulatedAdNetwork& Current();

  // The SDK side.
  void Initialize(std::function<void()> onInitialised);
  void Subscribe(AdEvents events);
  void Load(AdKind kind, const std::string& id);
  void Show(AdKind kind, const std::string& id);

  // The control surface.
  void SetPlan(const std::string& id, AdPlan plan);
  void SetLatency(std::chrono::milliseconds latency) { thread_.SetLatency(latency); }
  // Runs `fire` on the network's thread with the subscribed events (stray or repeated reports).
  void Fire(std::function<void(const AdEvents&)> fire);
  void Drain() { thread_.Drain(); }
  // The subscribed events, for reports from threads of the caller's own.
  AdEvents Subscribed() const { return Events(); }
  bool initialised() const;
  // What the network was asked, in order: "load <kind> <id>", "show <kind> <id>".
  std::vector<std::string> Requests() const;

 private:
  AdEvents Events() const;
  AdPlan PlanFor(const std::string& id) const;

  mutable std::mutex mutex_;
  AdEvents events_;
  std::map<std::string, AdPlan> plans_;
  std::set<std::string> ready_;  // loaded, not yet shown
  std::vector<std::string> requests_;
  bool initialised_ = false;
  ServiceThread thread_;  // last: stops before the state it reads goes
};

}  // namespace redoubt::sim
