/*
 * Keeps an on/off state in step with its graphic and with the other toggles registered in its
 * group. Clicks and script calls meet in Toggle::Set, which may refuse to switch off, then stores
 * the state, has the group switch the others off and raises its own event last. Toggles are
 * registered only while active, so a disabled one takes no part in the group's decisions.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace engine {

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  // The last toggle on in a group that allows no switching off stays on.
  if (!on && group_ && group_->isActiveAndEnabled() && !group_->allowSwitchOff) {
    bool otherOn = std::any_of(group_->toggles_.begin(), group_->toggles_.end(),
                               [&](Toggle* t) { return t != this && t->isOn_; });
    if (!otherOn) return;
  }
  isOn_ = on;
  ShowGraphic();
  // The group call runs other toggles' listeners, even when notify is false, and one of them may
  // destroy this toggle; its members are read again only if it is still there.
  Weak<Toggle> alive(this);
  if (on && group_) group_->NotifyToggleOn(this);
  if (notify && alive) onValueChanged_->Invoke(on);
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic_.get()) g->SetEnabled(isOn_);
}

void Toggle::SetGroup(ToggleGroup* g) {
  if (group_.get() == g) return;
  if (group_) group_->Unregister(this);
  group_ = g;
  // An inactive toggle is not registered here; OnEnable does it later.
  if (g && isActiveAndEnabled()) {
    g->Register(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::SetGraphic(Graphic* g) {
  graphic_ = g;
  ShowGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (group_) group_->Register(this);
  ShowGraphic();
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  if (group_) group_->Unregister(this);
}

void ToggleGroup::Register(Toggle* t) {
  if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::Unregister(Toggle* t) { std::erase(toggles_, t); }

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](Toggle* t) { return t->isOn(); });
}

void ToggleGroup::SetAllTogglesOff() {
  bool keep = allowSwitchOff;
  // Without this, Set would refuse to switch off the last toggle that is on.
  allowSwitchOff = true;
  auto list = toggles_;
  for (Toggle* t : list) t->SetIsOn(false);
  allowSwitchOff = keep;
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
  // Listeners may enable, disable or regroup toggles, which edits toggles_, so the loop goes over
  // a copy.
  auto list = toggles_;
  for (Toggle* t : list)
    if (t != on && t->isOn_) {
      t->isOn_ = false;
      t->ShowGraphic();
      t->onValueChanged_->Invoke(false);
    }
}

}  // namespace engine
