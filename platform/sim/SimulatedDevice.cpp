#include "platform/sim/SimulatedDevice.h"

#include "engine/Engine.h"

namespace redoubt::sim {

SimulatedNotifications& SimulatedNotifications::Current() { return engine::PerEngine<SimulatedNotifications>(); }
SimulatedHaptics& SimulatedHaptics::Current() { return engine::PerEngine<SimulatedHaptics>(); }
SimulatedCrashReports& SimulatedCrashReports::Current() { return engine::PerEngine<SimulatedCrashReports>(); }

}  // namespace redoubt::sim
