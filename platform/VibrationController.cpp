/*
 * Turns impact strengths into named effects on the current simulated haptics; Awake initialises
 * these and OnDestroy releases them, so effects belong between the two calls.
 */
#include "platform/VibrationController.h"

#include "platform/sim/SimulatedDevice.h"

namespace redoubt {

void VibrationController::Awake() { sim::SimulatedHaptics::Current().Initialise(); }
void VibrationController::OnDestroy() { sim::SimulatedHaptics::Current().Release(); }

// Zero and negative strengths also end in the last branch: Impact(0) plays "heavy".
void VibrationController::Impact(int pow) {
  if (pow == 1) LightImpact();
  else if (pow == 2) MediumImpact();
  else HeavyImpact();
}

void VibrationController::LightImpact() { sim::SimulatedHaptics::Current().Play("light"); }
void VibrationController::MediumImpact() { sim::SimulatedHaptics::Current().Play("medium"); }
void VibrationController::HeavyImpact() { sim::SimulatedHaptics::Current().Play("heavy"); }
void VibrationController::Vibrate() { sim::SimulatedHaptics::Current().Play("vibrate"); }

}  // namespace redoubt
