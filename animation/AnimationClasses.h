// Adds the animation components to the class registry (so scripts and tools can add them by name).
// Idempotent; frame loop.
#pragma once

namespace redoubt {

void RegisterAnimationClasses();

}  // namespace redoubt
