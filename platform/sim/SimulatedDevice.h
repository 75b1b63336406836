// The phone's own services: the notification system and the haptics library. Each carries out what
// it is asked on a thread of its own, in the order asked, as the phone's system services do; answers
// (a notification's scheduled status, the authorization state) come from that thread, and the
// wrappers carry them to the frame loop. The control surface (what the user allowed, what was
// scheduled or played) is for tests and the demo; scripts never see it. One of each per engine.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sim/ServiceThread.h"

namespace redoubt::sim {

struct ScheduledNotification {
  std::string title, text, channel;
  int64_t fireAt = 0;  // Unix seconds
  bool repeatDaily = false;
};

class SimulatedNotifications {
 public:
  static SimulatedNotifications& Current();  // frame loop
  struct Channel {
    std::string name, description;
    int importance = 0;
  };

  // The SDK side: any thread.
  void RegisterChannel(const std::string& id, Channel channel);
  // Answers "Scheduled", or "Unknown channel <id>" (the system shows nothing on a channel never registered).
  void Schedule(ScheduledNotification notification, std::function<void(const std::string& status)> answer);
  void CancelAll();  // displayed, pending and scheduled
  void CheckAuthorization(std::function<void(bool allowed)> answer);

  // The control surface.
  void SetAuthorized(bool allowed);  // what the user allowed
  void Drain() { thread_.Drain(); }
  std::map<std::string, Channel> Channels() const;
  std::vector<ScheduledNotification> Scheduled() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Channel> channels_;
  std::vector<ScheduledNotification> scheduled_;
  bool authorized_ = true;
  ServiceThread thread_;  // last: stops before the state it reads goes
};

class SimulatedHaptics {
 public:
  static SimulatedHaptics& Current();  // frame loop

  // The library's side: any thread. Impacts while the library is not initialised play nothing.
  void Initialise();
  void Release();
  void Play(std::string effect);  // "light", "medium", "heavy", "vibrate"

  // The control surface.
  void Drain() { thread_.Drain(); }
  bool initialised() const;
  std::vector<std::string> Played() const;

 private:
  mutable std::mutex mutex_;
  bool initialised_ = false;
  std::vector<std::string> played_;
  ServiceThread thread_;
};

}  // namespace redoubt::sim
