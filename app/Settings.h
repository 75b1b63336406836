// Finding the settings file for a command: the --settings option, else the development settings.
#pragma once

#include <string>

namespace app {

// Loads and installs the settings; throws engine::SettingsError with a clear message.
void LoadSettings(const std::string& explicitFile);
std::string DevSettingsPath();

}  // namespace app
