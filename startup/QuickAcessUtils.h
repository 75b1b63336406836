// Folder operations on real folders; failures are logged and answered with false.
#pragma once

#include <string>

namespace redoubt {

struct QuickAcessUtils {
  // Creates the folder (with its parents) if missing; otherwise, with `deleteFiles`, deletes every file
  // below it (folders stay; a file that cannot be deleted is skipped).
  static bool CheckDirectory(const std::string& url, bool deleteFiles);
  // Copies the folder tree, replacing files of the same name; with `ignoreMeta` files ending in
  // ".meta" are skipped. Files copied before a failure stay.
  static bool CopyDirectory(const std::string& sourcePath, const std::string& destinationPath, bool ignoreMeta);
};

}  // namespace redoubt
