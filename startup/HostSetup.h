// Installs what the host needs from the engine before the first frame: the start-up hooks (the
// dispatcher) and the class registry. Safe to call more than once.
#pragma once

namespace redoubt {

void InstallHost();

}  // namespace redoubt
