/*
 * Counts each login and answers it with the credential the plan held at the time of the call,
 * handing the completion to the service thread so that the caller gets control back first.
 */
#include "platform/sim/SimulatedAppleSignIn.h"

#include "engine/Engine.h"

namespace redoubt::sim {

SimulatedAppleSignIn& SimulatedAppleSignIn::Current() { return engine::PerEngine<SimulatedAppleSignIn>(); }

bool SimulatedAppleSignIn::supported() const {
  std::lock_guard lock(mutex_);
  return supported_;
}

void SimulatedAppleSignIn::Login(Completion completion) {
  AppleCredential credential;
  {
    std::lock_guard lock(mutex_);
    ++logins_;
    // Copied, not moved: the plan stays for the next login, and a PlanLogin made after this point
    // does not alter an answer already queued.
    credential = planned_;
  }
  thread_.Post([completion = std::move(completion), credential] {
    if (completion) completion(credential);
  });
}

void SimulatedAppleSignIn::SetSupported(bool supported) {
  std::lock_guard lock(mutex_);
  supported_ = supported;
}

void SimulatedAppleSignIn::PlanLogin(AppleCredential credential) {
  std::lock_guard lock(mutex_);
  planned_ = std::move(credential);
}

int SimulatedAppleSignIn::logins() const {
  std::lock_guard lock(mutex_);
  return logins_;
}

}  // namespace redoubt::sim
