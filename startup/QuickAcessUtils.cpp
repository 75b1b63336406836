/*
 * Prepares and copies folders with std::filesystem. CheckDirectory creates or empties one folder,
 * while CopyDirectory logs the start and hands the work to the recursive CopyTree. Inside their
 * try blocks both turn exceptions into a logged error and false.
 */
#include "startup/QuickAcessUtils.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "engine/Log.h"

namespace fs = std::filesystem;

namespace redoubt {
namespace {

std::string LocalTimeText() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  // localtime_r fills the caller's struct, unlike localtime, which shares one static buffer.
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

void CopyTree(const fs::path& from, const fs::path& to, bool ignoreMeta) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    if (entry.is_directory()) {
      CopyTree(entry.path(), target, true);  // below the top the meta files are always skipped
    } else {
      // The extension is the part from the last dot: "a.png.meta" is skipped, "a.png" is copied.
      if (ignoreMeta && entry.path().extension() == ".meta") continue;
      // Without overwrite_existing, copy_file would throw on a file already in the target.
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
  }
}

}  // namespace

bool QuickAcessUtils::CheckDirectory(const std::string& url, bool deleteFiles) {
  try {
    if (!fs::exists(url)) {
      fs::create_directories(url);
    } else if (deleteFiles) {
      // Two error codes: ec holds a failure to list, which ends the walk, and ignored takes a
      // failure on a single file, so the walk goes on.
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(url, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        std::error_code ignored;
        if (!it->is_directory(ignored)) fs::remove(it->path(), ignored);
      }
      // Sends a listing failure to the catch below, so it is logged like the others.
      if (ec) throw fs::filesystem_error("cannot list folder", url, ec);
    }
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    return false;
  }
}

bool QuickAcessUtils::CopyDirectory(const std::string& sourcePath, const std::string& destinationPath, bool ignoreMeta) {
  if (!fs::exists(sourcePath)) return false;
  engine::Log::Info("copy direcotry " + sourcePath + " to " + destinationPath + " ,time" + LocalTimeText());
  try {
    CopyTree(sourcePath, destinationPath, ignoreMeta);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    return false;
  }
}

}  // namespace redoubt
