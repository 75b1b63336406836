// The GM panel's one-time lock: on a phone the panel opens only after the GM password has been typed
// once on the device (the unlock is kept in the local table "check_gm_password"); elsewhere it opens
// at once. The password is the build setting "gm_password_hash" (a salted hash, never the text).
//
// While shown, the lock draws itself in the engine's GUI pass every frame: 100 units of space, the
// label "Enter Your Password", a masked text field 160 × 50 bound to the typed text, and a "Close"
// button. The password is 8 digits, so the costly salted hash runs only on a text of that length.
#pragma once

#include <functional>
#include <string>

#include "engine/gui/ImmediateGUI.h"
#include "startup/SingtonMng.h"

namespace redoubt {

class GMPasswordCheck : public engine::Component, public ISington, public engine::gui::IGUIDrawer {
  REDOUBT_HOST_CLASS(GMPasswordCheck, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}

  static constexpr const char* kTable = "check_gm_password";
  static constexpr size_t kPasswordLength = 8;
  // The lock's layout, in GUI units.
  static constexpr float kSpace = 100, kFieldWidth = 160, kFieldHeight = 50;

  static GMPasswordCheck* instance() { return SingtonMng::GetMonoDontDestroy<GMPasswordCheck>(); }

  // Runs `callback` at once when no check is needed (not a phone, or unlocked before); otherwise keeps
  // it and shows the lock.
  void CheckPassword(std::function<void()> callback);
  // The lock's text field: once the text is the password, the callback runs, the lock hides and the
  // device stays unlocked. Only a text of the password's length is checked.
  void SetInputText(std::string text);
  // The lock's "Close" button: hides the lock, runs nothing.
  void Close();

  bool isShow() const { return shown_; }
  const std::string& inputText() const { return inputText_; }

  void SingtonInit() override {}
  void OnEnable() override;
  void OnDisable() override;
  void OnGUI() override;

 private:
  static bool Unlocked();
  std::string inputText_;
  std::function<void()> callback_;
  bool shown_ = false;
  int showing_ = 0;  // counts showings
};

}  // namespace redoubt
