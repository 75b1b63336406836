// A toggle (on or off, shown by its check graphic being enabled) and the group that keeps at most
// one of its toggles on. onValueChanged runs only when isOn actually changes.
#pragma once

#include <memory>
#include <vector>

#include "engine/ui/Selectable.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
  REDOUBT_CLASS(Toggle, Selectable)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::isOn, &Self::SetIsOn>("isOn");
    d.template property<&Self::group, &Self::SetGroup>("group");
    d.template property<&Self::graphic, &Self::SetGraphic>("graphic");
    d.template property<&Self::onValueChanged, nullptr>("onValueChanged");
    d.template method<&Self::SetIsOnWithoutNotify>("SetIsOnWithoutNotify");
  }
  bool isOn() const { return isOn_; }
  void SetIsOn(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }
  ToggleGroup* group() const { return group_.get(); }
  void SetGroup(ToggleGroup* g);
  Graphic* graphic() const { return graphic_.get(); }
  void SetGraphic(Graphic* g);
  const std::shared_ptr<ToggleEvent>& onValueChanged() const { return onValueChanged_; }

  void OnPointerClick(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void ShowGraphic();

  bool isOn_ = true;
  Weak<ToggleGroup> group_;
  Weak<Graphic> graphic_;
  std::shared_ptr<ToggleEvent> onValueChanged_ = std::make_shared<ToggleEvent>();
};

class ToggleGroup : public Component {
  REDOUBT_CLASS(ToggleGroup, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::allowSwitchOff>("allowSwitchOff");
    d.template method<&Self::AnyTogglesOn>("AnyTogglesOn");
    d.template method<&Self::SetAllTogglesOff>("SetAllTogglesOff");
    d.template method<&Self::NotifyToggleOn>("NotifyToggleOn");
  }
  bool allowSwitchOff = false;
  bool AnyTogglesOn() const;
  void SetAllTogglesOff();
  // Turns every other toggle of the group off (with their events).
  void NotifyToggleOn(Toggle* on);
  const std::vector<Toggle*>& toggles() const { return toggles_; }

 private:
  friend class Toggle;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  std::vector<Toggle*> toggles_;
};

}  // namespace engine
