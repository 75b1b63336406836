// Google Play Games sign-in as a game meets it, on this machine: a sign-in is answered later, on the
// service's thread, as the JSON text the Android side hands to the receiver "SDK_GooglePlay":
// {"cmd": "login", "code", "msg"} and, signed in, "id", "name", "email" and an identity "token" of
// its own per sign-in. A silent sign-in succeeds only once the player has signed in (code 4
// otherwise). Failures for the next sign-in come from the control surface; scripts never see it.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/sim/ServiceThread.h"

namespace redoubt::sim {

// The sign-in status codes (those of the sign-in library).
enum SignInCode : int {
  kSignInOk = 0,
  kSignInRequired = 4,
  kSignInNetworkError = 7,
  kSignInCanceled = 12501,
};

enum class SignInFailure { UserCancel, NetworkError, Malformed };

struct GooglePlayer {
  std::string id = "g-player-1", name = "Player One", email = "player.one@example.invalid";
};

class SimulatedGooglePlayGames {
 public:
  static SimulatedGooglePlayGames& Current();  // frame loop
  using Answer = std::function<void(const std::string& json)>;  // on the service's thread

  // The SDK side.
  void SignIn(bool silent, Answer answer);
  void SignOut();

  // The control surface.
  void SetPlayer(GooglePlayer player);
  void FailNext(SignInFailure failure);
  void Drain() { thread_.Drain(); }
  bool signedIn() const;
  std::vector<std::string> Tokens() const;  // the identity tokens handed out, to look for in logs

 private:
  mutable std::mutex mutex_;
  GooglePlayer player_;
  std::deque<SignInFailure> failures_;
  std::vector<std::string> tokens_;
  bool signedIn_ = false;
  std::mt19937_64 random_{std::random_device{}()};
  ServiceThread thread_;  // last: stops before the state it reads goes
};

}  // namespace redoubt::sim
