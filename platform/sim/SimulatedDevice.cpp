/*
 * Stands in for the phone's notification system and haptics library, each with its own mutex and
 * service thread. Requests are posted and take effect in queue order, so a channel must be
 * registered before a notification is scheduled on it, and haptics initialised before an effect is
 * played. Answers are called on the service thread after the lock is released. The control surface
 * reads copies of the state, which are up to date once Drain returns.
 */
#include "platform/sim/SimulatedDevice.h"

#include "engine/Engine.h"

namespace redoubt::sim {

SimulatedNotifications& SimulatedNotifications::Current() { return engine::PerEngine<SimulatedNotifications>(); }

void SimulatedNotifications::RegisterChannel(const std::string& id, Channel channel) {
  thread_.Post([this, id, channel = std::move(channel)] {
    std::lock_guard lock(mutex_);
    // Registering an id again replaces its name, description and importance.
    channels_[id] = channel;
  });
}

void SimulatedNotifications::Schedule(ScheduledNotification notification, std::function<void(const std::string&)> answer) {
  thread_.Post([this, notification = std::move(notification), answer = std::move(answer)] {
    std::string status = "Scheduled";
    {
      std::lock_guard lock(mutex_);
      // The channel is looked up when the task runs, so a RegisterChannel queued just before
      // counts. On an unknown channel "x" nothing is stored and the answer is "Unknown channel x".
      if (channels_.count(notification.channel)) scheduled_.push_back(notification);
      else status = "Unknown channel " + notification.channel;
    }
    // Called outside the lock, so the answer may itself read Scheduled() or Channels() without
    // deadlock.
    if (answer) answer(status);
  });
}

void SimulatedNotifications::CancelAll() {
  // Queued like Schedule, so it clears what was scheduled before it and leaves what is scheduled
  // after it. Channels stay registered.
  thread_.Post([this] {
    std::lock_guard lock(mutex_);
    scheduled_.clear();
  });
}

void SimulatedNotifications::CheckAuthorization(std::function<void(bool)> answer) {
  thread_.Post([this, answer = std::move(answer)] {
    bool allowed;
    {
      std::lock_guard lock(mutex_);
      // Read when the task runs, while SetAuthorized writes at once: a change made while a check
      // is still waiting shows in its answer.
      allowed = authorized_;
    }
    if (answer) answer(allowed);
  });
}

void SimulatedNotifications::SetAuthorized(bool allowed) {
  std::lock_guard lock(mutex_);
  authorized_ = allowed;
}

std::map<std::string, SimulatedNotifications::Channel> SimulatedNotifications::Channels() const {
  std::lock_guard lock(mutex_);
  return channels_;
}

std::vector<ScheduledNotification> SimulatedNotifications::Scheduled() const {
  std::lock_guard lock(mutex_);
  return scheduled_;
}

SimulatedHaptics& SimulatedHaptics::Current() { return engine::PerEngine<SimulatedHaptics>(); }

void SimulatedHaptics::Initialise() {
  thread_.Post([this] {
    std::lock_guard lock(mutex_);
    initialised_ = true;
  });
}

void SimulatedHaptics::Release() {
  thread_.Post([this] {
    std::lock_guard lock(mutex_);
    initialised_ = false;
  });
}

void SimulatedHaptics::Play(std::string effect) {
  thread_.Post([this, effect = std::move(effect)] {
    std::lock_guard lock(mutex_);
    // Judged in queue order: Initialise, Play, Release records the effect, while Release, Play
    // drops it silently. Release keeps what was played earlier.
    if (initialised_) played_.push_back(effect);
  });
}

bool SimulatedHaptics::initialised() const {
  std::lock_guard lock(mutex_);
  return initialised_;
}

std::vector<std::string> SimulatedHaptics::Played() const {
  std::lock_guard lock(mutex_);
  return played_;
}

}  // namespace redoubt::sim
