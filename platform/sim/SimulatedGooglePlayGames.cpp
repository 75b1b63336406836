/*
 * Answers sign-ins with JSON text on the service thread. SignIn takes at most one planned failure
 * when called; the task then decides between that failure, "sign-in required" and success, and
 * success creates a new token. signedIn_ is set by a successful sign-in and cleared by a queued
 * SignOut, so silent sign-ins depend on the order of calls.
 */
#include "platform/sim/SimulatedGooglePlayGames.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/Engine.h"

namespace redoubt::sim {

SimulatedGooglePlayGames& SimulatedGooglePlayGames::Current() { return engine::PerEngine<SimulatedGooglePlayGames>(); }

void SimulatedGooglePlayGames::SignIn(bool silent, Answer answer) {
  std::optional<SignInFailure> failure;
  {
    std::lock_guard lock(mutex_);
    if (!failures_.empty()) {
      // Failures are used up first in, first out, one per call, silent or not. Taking it here ties
      // it to this call, not to whichever task runs next.
      failure = failures_.front();
      failures_.pop_front();
    }
  }
  thread_.Post([this, silent, failure, answer = std::move(answer)] {
    nlohmann::json reply{{"cmd", "login"}, {"code", kSignInOk}, {"msg", ""}};
    {
      std::lock_guard lock(mutex_);
      // An empty optional equals no failure value, so an unplanned sign-in falls through to the
      // last two branches. Malformed does too: it can sign the player in and record a token even
      // though the text is then cut.
      if (failure == SignInFailure::UserCancel) {
        reply.update({{"code", kSignInCanceled}, {"msg", "Sign-in canceled"}});
      } else if (failure == SignInFailure::NetworkError) {
        reply.update({{"code", kSignInNetworkError}, {"msg", "Network error"}});
      } else if (silent && !signedIn_) {
        reply.update({{"code", kSignInRequired}, {"msg", "Sign-in required"}});
      } else {
        char token[40];
        // "gid-" and two 16-digit hex numbers make 36 characters, which with the terminator fit in
        // the 40 bytes.
        std::snprintf(token, sizeof token, "gid-%016llx%016llx", static_cast<unsigned long long>(random_()),
                      static_cast<unsigned long long>(random_()));
        tokens_.emplace_back(token);
        signedIn_ = true;
        // update overwrites matching keys and adds new ones, so code and msg keep their success
        // values here.
        reply.update({{"id", player_.id}, {"name", player_.name}, {"email", player_.email}, {"token", token}});
      }
    }
    std::string text = reply.dump();
    // Cutting an object in half removes its closing brace, so the text cannot parse as JSON.
    if (failure == SignInFailure::Malformed) text.resize(text.size() / 2);  // the answer broke off half-way
    if (answer) answer(text);
  });
}

void SimulatedGooglePlayGames::SignOut() {
  thread_.Post([this] {
    std::lock_guard lock(mutex_);
    signedIn_ = false;
  });
}

void SimulatedGooglePlayGames::SetPlayer(GooglePlayer player) {
  std::lock_guard lock(mutex_);
  player_ = std::move(player);
}

void SimulatedGooglePlayGames::FailNext(SignInFailure failure) {
  std::lock_guard lock(mutex_);
  failures_.push_back(failure);
}

bool SimulatedGooglePlayGames::signedIn() const {
  std::lock_guard lock(mutex_);
  return signedIn_;
}

std::vector<std::string> SimulatedGooglePlayGames::Tokens() const {
  std::lock_guard lock(mutex_);
  return tokens_;
}

}  // namespace redoubt::sim
