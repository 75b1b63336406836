// The phone's own services that answer at once: the notification system, the haptics library and
// the crash-report service. Each records what it was asked for tests and the demo; frame loop only,
// one of each per engine.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace redoubt::sim {

struct ScheduledNotification {
  std::string title, text, channel;
  int64_t fireAt = 0;  // Unix seconds
  bool repeatDaily = false;
};

struct SimulatedNotifications {
  static SimulatedNotifications& Current();
  struct Channel {
    std::string name, description;
    int importance = 0;
  };
  std::map<std::string, Channel> channels;
  std::vector<ScheduledNotification> scheduled;
  int displayed = 0;
  bool authorized = true;  // the control surface: what the user allowed
  void CancelAll() {
    scheduled.clear();
    displayed = 0;
  }
};

struct SimulatedHaptics {
  static SimulatedHaptics& Current();
  bool initialised = false;
  std::vector<std::string> played;  // "light", "medium", "heavy", "vibrate"
};

struct SimulatedCrashReports {
  static SimulatedCrashReports& Current();
  std::vector<std::string> calls;  // "<operation> <arguments...>", in order
  std::string appId, channel, version, deviceId;
  std::map<std::string, std::string> attachedExtras;
  bool debug = false;
  bool started = false;
};

}  // namespace redoubt::sim
