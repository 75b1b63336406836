#include "platform/VibrationController.h"

#include "platform/sim/SimulatedDevice.h"

namespace redoubt {

void VibrationController::Awake() { sim::SimulatedHaptics::Current().initialised = true; }
void VibrationController::OnDestroy() { sim::SimulatedHaptics::Current().initialised = false; }

void VibrationController::Impact(int pow) {
  if (pow == 1) LightImpact();
  else if (pow == 2) MediumImpact();
  else HeavyImpact();
}

void VibrationController::LightImpact() { sim::SimulatedHaptics::Current().played.push_back("light"); }
void VibrationController::MediumImpact() { sim::SimulatedHaptics::Current().played.push_back("medium"); }
void VibrationController::HeavyImpact() { sim::SimulatedHaptics::Current().played.push_back("heavy"); }
void VibrationController::Vibrate() { sim::SimulatedHaptics::Current().played.push_back("vibrate"); }

}  // namespace redoubt
