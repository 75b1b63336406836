// The edit loop of `redoubt run --watch SRC`: the content source folder is built into a package at
// start; afterwards its files are compared every 100 ms (path, size, modification time), and a saved
// script, template or picture rebuilds the package and restarts the game's Lua in the same process,
// as LuaHelper.ReStart does. A source that does not build is reported and the game keeps running.
//
// Frame loop only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace app {

class ContentWatch {
 public:
  ContentWatch(std::filesystem::path source, std::filesystem::path package);

  // Builds the package; throws std::runtime_error with the builder's message.
  void Build();
  // Rebuilds and restarts when a file changed since the last look; true when it restarted.
  bool Poll();

  const std::filesystem::path& package() const { return package_; }

 private:
  struct Stamp {
    uintmax_t size = 0;
    std::filesystem::file_time_type written;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  std::map<std::string, Stamp> Look() const;

  std::filesystem::path source_;
  std::filesystem::path package_;
  std::map<std::string, Stamp> seen_;
  std::chrono::steady_clock::time_point nextLook_;
  int restarts_ = 0;
};

}  // namespace app
