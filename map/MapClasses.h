// Adds the map's components to the authored classes (map templates name them), and so to the class
// registry. Idempotent; frame loop.
#pragma once

namespace redoubt {

void RegisterMapClasses();

}  // namespace redoubt
