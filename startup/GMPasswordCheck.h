// The GM panel's one-time lock: on a phone the panel opens only after the GM password has been typed
// once on the device (the unlock is kept in the local table "check_gm_password"); elsewhere it opens
// at once. The password is the build setting "gm_password_hash" (a salted hash, never the text).
//
// The lock shows a text field and a "Close" button; whatever draws them hands the typed text to
// SetInputText and the button to Close.
#pragma once

#include <functional>
#include <string>

#include "startup/SingtonMng.h"

namespace redoubt {

class GMPasswordCheck : public engine::Component, public ISington {
  REDOUBT_HOST_CLASS(GMPasswordCheck, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}

  static constexpr const char* kTable = "check_gm_password";

  static GMPasswordCheck* instance() { return SingtonMng::GetMonoDontDestroy<GMPasswordCheck>(); }

  // Runs `callback` at once when no check is needed (not a phone, or unlocked before); otherwise keeps
  // it and shows the lock.
  void CheckPassword(std::function<void()> callback);
  // The lock's text field: once the text is the password, the callback runs, the lock hides and the
  // device stays unlocked.
  void SetInputText(std::string text);
  // The lock's "Close" button: hides the lock, runs nothing.
  void Close();

  bool isShow() const { return shown_; }
  const std::string& inputText() const { return inputText_; }

  void SingtonInit() override {}

 private:
  static bool Unlocked();
  std::string inputText_;
  std::function<void()> callback_;
  bool shown_ = false;
};

}  // namespace redoubt
