/*
 * Acts as the Facebook SDK: start-up, login answers and the hide or show signal are delivered on
 * the service thread, while events, plans and log-out take effect on the calling thread. Login
 * takes its result from the plan, and the current user changes just before the answer is called.
 * Callbacks run without the lock, so they may call back into this object.
 */
#include "platform/sim/SimulatedFacebook.h"

#include "engine/Engine.h"

namespace redoubt::sim {

SimulatedFacebook& SimulatedFacebook::Current() { return engine::PerEngine<SimulatedFacebook>(); }

void SimulatedFacebook::Init(std::function<void()> initialised, std::function<void(bool)> gameShown) {
  {
    std::lock_guard lock(mutex_);
    // Stored before the start-up task is posted, so the handler is in place by the time
    // `initialised` runs.
    gameShown_ = std::move(gameShown);
  }
  thread_.Post([this, initialised = std::move(initialised)] {
    {
      std::lock_guard lock(mutex_);
      initialised_ = true;
    }
    if (initialised) initialised();
  });
}

void SimulatedFacebook::ShowGame(bool shown) {
  thread_.Post([this, shown] {
    std::function<void(bool)> handler;
    {
      std::lock_guard lock(mutex_);
      // The handler is copied under the lock and called after it, so it can safely be replaced by
      // another Init meanwhile. Before the first Init it is empty and the signal is dropped.
      handler = gameShown_;
    }
    if (handler) handler(shown);
  });
}

bool SimulatedFacebook::initialised() const {
  std::lock_guard lock(mutex_);
  return initialised_;
}

void SimulatedFacebook::Login(std::vector<std::string> permissions, Answer answer) {
  // Written without the lock: this is frame-loop state, so Login belongs on the frame loop.
  lastPermissions = std::move(permissions);
  FacebookLoginResult result;
  {
    std::lock_guard lock(mutex_);
    result = planned_;
  }
  thread_.Post([this, answer = std::move(answer), result] {
    // A plan without a user id, such as a plain cancel, leaves the current user as it was.
    if (!result.userId.empty()) {
      std::lock_guard lock(mutex_);
      userId_ = result.userId;
    }
    answer(result);
  });
}

void SimulatedFacebook::LogOut() {
  std::lock_guard lock(mutex_);
  userId_.clear();
}

std::string SimulatedFacebook::UserId() const {
  std::lock_guard lock(mutex_);
  return userId_;
}

void SimulatedFacebook::LogEvent(FacebookAppEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
}

void SimulatedFacebook::PlanLogin(FacebookLoginResult result) {
  std::lock_guard lock(mutex_);
  planned_ = std::move(result);
}

std::vector<FacebookAppEvent> SimulatedFacebook::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

}  // namespace redoubt::sim
