/*
 * Keeps the content source and the running game in step by comparing snapshots of the source
 * folder. Build records a snapshot and writes the package; Poll, called from the frame loop, takes
 * a new one and returns early when nothing differs. After a difference it builds again, clears
 * cached resources and asks for a Lua restart, in that order.
 */
#include "app/ContentWatch.h"

#include <cstdio>
#include <stdexcept>

#include "app/Settings.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "resources/FileUtils.h"
#include "resources/PackageBuilder.h"
#include "startup/HostClasses.h"
#include "startup/LuaHelper.h"

namespace app {

namespace fs = std::filesystem;

ContentWatch::ContentWatch(fs::path source, fs::path package) : source_(std::move(source)), package_(std::move(package)) {}

std::map<std::string, ContentWatch::Stamp> ContentWatch::Look() const {
  std::map<std::string, Stamp> files;
  for (const fs::path& file : redoubt::SortedFilesBelow(source_)) {
    // With an error code, a file deleted between the listing and this read does not throw; it is
    // left out of the snapshot.
    std::error_code error;
    Stamp stamp{fs::file_size(file, error), fs::last_write_time(file, error)};
    if (!error) files[fs::relative(file, source_).generic_string()] = stamp;
  }
  return files;
}

void ContentWatch::Build() {
  redoubt::InstallClassLists();  // the content's documents are checked against every declared class
  redoubt::PackageOptions options;
  options.source = source_;
  options.output = package_;
  options.settingsFile = DevSettingsPath();
  options.privateKeyPem = redoubt::ReadWholeFile(REDOUBT_SOURCE_DIR "/config/manifest-signing-key.DEVELOPMENT-ONLY.pem");
  // Taken before the build, so that a file saved while the build is running differs from the
  // snapshot and causes another build at a later look.
  seen_ = Look();
  redoubt::BuildPackage(options);
  nextLook_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
}

bool ContentWatch::Poll() {
  auto now = std::chrono::steady_clock::now();
  if (now < nextLook_) return false;
  nextLook_ = now + std::chrono::milliseconds(100);
  std::map<std::string, Stamp> files = Look();
  if (files == seen_) return false;

  std::string changed;
  // The map is sorted by path and later hits overwrite earlier ones, so with a.lua and b.lua both
  // changed the message names b.lua.
  for (const auto& [name, stamp] : files)
    if (auto it = seen_.find(name); it == seen_.end() || !(it->second == stamp)) changed = name;
  // The maps differ, yet no present file is new or altered: an old entry must be gone.
  if (changed.empty()) changed = "a removed file";
  auto start = std::chrono::steady_clock::now();
  try {
    Build();
  } catch (const std::exception& e) {
    seen_ = files;  // try again at the next save, not at every look
    engine::Log::Error(std::string("redoubt watch: the content does not build, the game keeps running: ") + e.what());
    return false;
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  engine::Log::Info("redoubt watch: " + changed + " changed; package rebuilt in " + std::to_string(static_cast<int>(ms)) +
                    " ms, restarting the game");
  // Must come before the restart, so that the new Lua state does not get assets cached from the
  // previous package.
  engine::Resources::ClearCache();
  // Each edit is its own reason, so the restart guard never holds a development run back.
  return redoubt::LuaHelper::ReStartFor("the content source changed (edit " + std::to_string(++restarts_) + ")");
}

}  // namespace app
