// The options every command that starts the host shares: the package, the data folder, the
// settings. Apply() installs them before the engine starts.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace app {

struct HostOptions {
  std::string package;
  std::string data;
  std::string settings;

  void AddTo(CLI::App& cmd);
  // Loads the settings (the option, else the package's "settings.json", else the development
  // settings), points the application at the package and data folders, creates the data folder.
  void Apply() const;
};

}  // namespace app
