#include "app/HostOptions.h"

#include <filesystem>

#include "app/Settings.h"
#include "engine/Application.h"

namespace fs = std::filesystem;

namespace app {

void HostOptions::AddTo(CLI::App& cmd) {
  cmd.add_option("--package", package, "Installed package folder");
  cmd.add_option("--data", data, "Persistent data folder (default: a folder in the temporary folder)");
  cmd.add_option("--settings", settings, "Settings file (default: the package's, else the development settings)");
}

void HostOptions::Apply() const {
  std::string settingsFile = settings;
  if (settingsFile.empty() && !package.empty() && fs::exists(fs::path(package) / "settings.json"))
    settingsFile = (fs::path(package) / "settings.json").string();
  LoadSettings(settingsFile);
  auto& info = engine::Application::info();
  info.persistentDataPath = data.empty() ? fs::temp_directory_path() / "redoubt-data" : fs::path(data);
  if (!package.empty()) {
    info.streamingAssetsPath = fs::absolute(fs::path(package) / "StreamingAssets");
    info.resourcesPath = fs::absolute(fs::path(package) / "Resources");
  }
  fs::create_directories(info.persistentDataPath);
}

}  // namespace app
