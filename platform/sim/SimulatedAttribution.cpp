/*
 * Records what the game sends and answers purchase checks with a planned state. Start, Track and
 * StartVerification only append to lists under the mutex. Both purchase checks go through Verify,
 * which records the call and then posts the answer to the service thread.
 */
#include "platform/sim/SimulatedAttribution.h"

#include "engine/Engine.h"

namespace redoubt::sim {

SimulatedAttribution& SimulatedAttribution::Current() { return engine::PerEngine<SimulatedAttribution>(); }

void SimulatedAttribution::Start(const std::string& appToken, const std::string& environment) {
  std::lock_guard lock(mutex_);
  calls_.push_back("start " + appToken + " " + environment);
}

void SimulatedAttribution::Track(AttributionEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
}

void SimulatedAttribution::StartVerification(const std::string& appToken, const std::string& environment) {
  std::lock_guard lock(mutex_);
  calls_.push_back("verification " + appToken + " " + environment);
}

// The third argument is left unnamed because it is neither recorded nor used.
void SimulatedAttribution::VerifyAndroid(const std::string& sku, const std::string& itemToken, const std::string&, Answer answer) {
  Verify("verify android " + sku, itemToken, std::move(answer));
}

void SimulatedAttribution::VerifyIos(const std::string& receipt, const std::string& orderId, const std::string& sku, Answer answer) {
  // The receipt takes the place the item token has on Android: it goes to the proofs, so the call
  // text holds just the sku and the order.
  Verify("verify ios " + sku + " " + orderId, receipt, std::move(answer));
}

void SimulatedAttribution::Verify(std::string call, std::string proof, Answer answer) {
  std::string state;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    // Pushed under the same lock as the call, so proofs keep the order of the "verify" entries.
    // The indexes differ, since calls_ also holds "start" and "verification" entries.
    proofs_.push_back(std::move(proof));
    // The state is fixed here, at the request; a later SetVerificationState affects later
    // requests, not this one.
    state = state_;
  }
  thread_.Post([answer = std::move(answer), state] { answer(state); });
}

void SimulatedAttribution::SetVerificationState(std::string state) {
  std::lock_guard lock(mutex_);
  state_ = std::move(state);
}

std::vector<std::string> SimulatedAttribution::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}
std::vector<AttributionEvent> SimulatedAttribution::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}
std::vector<std::string> SimulatedAttribution::Proofs() const {
  std::lock_guard lock(mutex_);
  return proofs_;
}

}  // namespace redoubt::sim
