// The Sign in with Apple plug-in's component, on the wrapper's object: whether this device offers
// Apple sign-in, and a login whose completion comes later from the service's thread. On this platform
// it is the simulated service (platform/sim/SimulatedAppleSignIn.h), which offers none unless a test
// says otherwise.
#pragma once

#include "engine/Component.h"
#include "platform/sim/SimulatedAppleSignIn.h"

namespace redoubt {

class SignInWithApple : public engine::Component {
  REDOUBT_HOST_CLASS(SignInWithApple, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}

  bool IsSupported() const { return sim::SimulatedAppleSignIn::Current().supported(); }
  void Login(sim::SimulatedAppleSignIn::Completion completion) { sim::SimulatedAppleSignIn::Current().Login(std::move(completion)); }
};

}  // namespace redoubt
