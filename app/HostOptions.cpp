/*
 * Turns the parsed options into global state: settings first, then the application's paths and
 * product details. Without a package only the settings and the data folder are set, and the other
 * application details keep their values.
 */
#include "app/HostOptions.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/Settings.h"
#include "engine/Application.h"

namespace fs = std::filesystem;

namespace app {

void HostOptions::AddTo(CLI::App& cmd) {
  cmd.add_option("--package", package, "Installed package folder");
  cmd.add_option("--data", data, "Persistent data folder (default: a folder in the temporary folder)");
  cmd.add_option("--settings", settings, "Settings file (default: the package's, else the development settings)");
}

namespace {
// The package's product name, identifier and version.
void ReadAppJson(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return;  // a bare folder of content: the defaults stand
  // With exceptions turned off, malformed text gives a discarded value, which is not an object
  // either, so both cases end in the error below.
  auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object()) throw std::runtime_error(file.string() + " is not a JSON object");
  auto& info = engine::Application::info();
  // The present value serves as the default, so a key absent from the file leaves it unchanged.
  info.productName = json.value("productName", info.productName);
  info.identifier = json.value("identifier", info.identifier);
  info.version = json.value("version", info.version);
}
}  // namespace

void HostOptions::Apply() const {
  std::string settingsFile = settings;
  if (settingsFile.empty() && !package.empty() && fs::exists(fs::path(package) / "settings.json"))
    settingsFile = (fs::path(package) / "settings.json").string();
  // An empty name here means that neither the option nor the package supplied a file, and
  // LoadSettings falls back to the development settings.
  LoadSettings(settingsFile);
  auto& info = engine::Application::info();
  info.persistentDataPath = data.empty() ? fs::temp_directory_path() / "redoubt-data" : fs::path(data);
  if (!package.empty()) {
    // Made absolute so that a later change of the working directory does not move the package.
    info.streamingAssetsPath = fs::absolute(fs::path(package) / "StreamingAssets");
    info.resourcesPath = fs::absolute(fs::path(package) / "Resources");
    ReadAppJson(fs::path(package) / "app.json");
  }
  // Creates missing parents as well and accepts a folder that already exists.
  fs::create_directories(info.persistentDataPath);
}

}  // namespace app
