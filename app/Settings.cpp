/*
 * Installs the engine's current settings, falling back to a development file whose path is fixed
 * at compile time.
 */
#include "app/Settings.h"

#include "engine/Settings.h"

namespace app {

std::string DevSettingsPath() { return REDOUBT_SOURCE_DIR "/config/dev-settings.json"; }

void LoadSettings(const std::string& explicitFile) {
  engine::Settings::SetCurrent(engine::Settings::LoadFile(explicitFile.empty() ? DevSettingsPath() : explicitFile));
}

}  // namespace app
