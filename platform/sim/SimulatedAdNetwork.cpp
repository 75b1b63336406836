/*
 * Imitates an ad network: Load and Show record the request at once and post a job that looks up
 * the unit's plan and reports through the subscribed events. The ready_ set links the two, as a
 * successful load inserts the id and a show removes it. Jobs copy the plan and the events under
 * the mutex and call out after releasing it, so a callback can call the network again without
 * deadlock.
 */
#include "platform/sim/SimulatedAdNetwork.h"

#include "engine/Engine.h"

namespace redoubt::sim {
namespace {
const char* KindName(AdKind kind) {
  switch (kind) {
    case AdKind::Rewarded: return "rewarded";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::RewardedInterstitial: return "rewarded-interstitial";
  }
  return "?";
}
}  // namespace

SimulatedAdNetwork& SimulatedAdNetwork::Current() { return engine::PerEngine<SimulatedAdNetwork>(); }

void SimulatedAdNetwork::Initialize(std::function<void()> onInitialised) {
  thread_.Post([this, onInitialised = std::move(onInitialised)] {
    {
      std::lock_guard lock(mutex_);
      // Set before the callback runs, so initialised() is already true inside it.
      initialised_ = true;
    }
    if (onInitialised) onInitialised();
  });
}

void SimulatedAdNetwork::Subscribe(AdEvents events) {
  std::lock_guard lock(mutex_);
  // Replaces the whole set of events. A job that has already taken its copy goes on reporting to
  // the old set.
  events_ = std::move(events);
}

void SimulatedAdNetwork::Load(AdKind kind, const std::string& id) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::string("load ") + KindName(kind) + " " + id);
  }
  thread_.Post([this, id] {
    // The plan is read when the job runs, so a SetPlan made after Load but before this point still
    // counts.
    AdPlan plan = PlanFor(id);
    AdEvents events = Events();
    if (plan.loadFailure) {
      if (events.loadFailed) events.loadFailed(id, plan.loadFailure->first, plan.loadFailure->second);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      ready_.insert(id);
    }
    if (events.loaded) events.loaded(id, "{\"adUnitId\":\"" + id + "\",\"networkName\":\"" + plan.network + "\"}");
  });
}

void SimulatedAdNetwork::Show(AdKind kind, const std::string& id) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::string("show ") + KindName(kind) + " " + id);
  }
  thread_.Post([this, kind, id] {
    AdPlan plan = PlanFor(id);
    AdEvents events = Events();
    bool wasReady;
    {
      std::lock_guard lock(mutex_);
      // The id is removed even when the plan makes the display fail, so another show needs another
      // load. Two loads of one id before a show still allow one show, because a set holds it once.
      wasReady = ready_.erase(id) > 0;
    }
    if (!wasReady || plan.displayFailure) {
      // A unit that is not ready takes precedence over a planned failure. The optional is read
      // just when wasReady is true, and then the condition above guarantees it has a value.
      if (events.displayFailed) events.displayFailed(id, wasReady ? *plan.displayFailure : "ad not ready");
      return;
    }
    if (events.displayed) events.displayed(id, plan.revenue, plan.network);
    if (plan.clicked && events.clicked) events.clicked(id);
    // With the default plan and all events subscribed, a rewarded unit reports displayed,
    // rewarded, revenuePaid, hidden; an interstitial reports the same without rewarded.
    if (kind != AdKind::Interstitial && plan.watchedToEnd && events.rewarded) events.rewarded(id);
    if (plan.reportsPaid && events.revenuePaid) events.revenuePaid(id);
    if (events.hidden) events.hidden(id);
  });
}

void SimulatedAdNetwork::SetPlan(const std::string& id, AdPlan plan) {
  std::lock_guard lock(mutex_);
  plans_[id] = std::move(plan);
}

void SimulatedAdNetwork::Fire(std::function<void(const AdEvents&)> fire) {
  thread_.Post([this, fire = std::move(fire)] { fire(Events()); });
}

bool SimulatedAdNetwork::initialised() const {
  std::lock_guard lock(mutex_);
  return initialised_;
}

std::vector<std::string> SimulatedAdNetwork::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

AdEvents SimulatedAdNetwork::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

AdPlan SimulatedAdNetwork::PlanFor(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = plans_.find(id);
  // An id without a plan gets the defaults, under which it loads and displays successfully.
  return it == plans_.end() ? AdPlan{} : it->second;
}

}  // namespace redoubt::sim
