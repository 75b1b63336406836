// Haptic feedback. The haptics library is held from the controller's creation to its destruction.
// `vibrate` is the player's setting, kept for the scripts; the impacts do not consult it.
#pragma once

#include "engine/Component.h"
#include "startup/SingtonMng.h"

namespace redoubt {

class VibrationController : public engine::Component, public ISington {
  REDOUBT_CLASS(VibrationController, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template field<&Self::vibrate>("vibrate");
    d.template method<&Self::Impact>("Impact");
    d.template method<&Self::LightImpact>("LightImpact");
    d.template method<&Self::MediumImpact>("MediumImpact");
    d.template method<&Self::HeavyImpact>("HeavyImpact");
    d.template method<&Self::Vibrate>("Vibrate");
  }

  static VibrationController* instance() { return SingtonMng::GetMono<VibrationController>(); }

  bool vibrate = true;
  // 1 light, 2 medium, anything else heavy.
  void Impact(int pow);
  void LightImpact();
  void MediumImpact();
  void HeavyImpact();
  void Vibrate();

  void SingtonInit() override {}
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace redoubt
