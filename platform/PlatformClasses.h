// Installs the platform folder's class list (with the engine's, whose components its templates
// use). Idempotent; frame loop.
#pragma once

namespace redoubt {

void RegisterPlatformClasses();

}  // namespace redoubt
