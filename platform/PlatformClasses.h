// Adds the platform classes to the class registry, and those that assets and templates name to the
// authored classes. Idempotent; frame loop.
#pragma once

namespace redoubt {

void RegisterPlatformClasses();

}  // namespace redoubt
