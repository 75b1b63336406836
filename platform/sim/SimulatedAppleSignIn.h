// Sign in with Apple as a game meets it. This platform has none (`supported()` is false), so the
// wrapper answers at once that there is no Apple sign-in. The control surface can make the device one
// that has it (to exercise the completion path): a login then completes later, on the service's
// thread, with the credential or the error planned.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/sim/ServiceThread.h"

namespace redoubt::sim {

// What a finished login reports; an empty `error` is a success.
struct AppleCredential {
  std::string error;
  std::string credentialState = "Authorized";
  std::string displayName, userId, identityToken, email;
  std::string detectionStatus = "LikelyReal";  // the user detection status, as text
};

class SimulatedAppleSignIn {
 public:
  static SimulatedAppleSignIn& Current();  // frame loop
  using Completion = std::function<void(const AppleCredential&)>;

  bool supported() const;
  // Starts a login; `completion` runs on the service's thread.
  void Login(Completion completion);

  // The control surface.
  void SetSupported(bool supported);
  void PlanLogin(AppleCredential credential);
  void Drain() { thread_.Drain(); }
  int logins() const;  // logins started

 private:
  mutable std::mutex mutex_;
  bool supported_ = false;
  AppleCredential planned_;
  int logins_ = 0;
  ServiceThread thread_;  // last: stops before the state it reads goes
};

}  // namespace redoubt::sim
