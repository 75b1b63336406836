/*
 * Gathers candidate folders in search order, then keeps those that exist, so the result may be
 * empty. A non-empty XDG_DATA_HOME replaces ~/.local/share, while ~/.fonts depends on HOME alone.
 */
#include "app/FontFolders.h"

#include <cstdlib>
#include <system_error>

namespace app {

std::vector<std::filesystem::path> MachineFontFolders() {
  std::vector<std::filesystem::path> candidates = {"/usr/share/fonts", "/usr/local/share/fonts"};
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome && *dataHome) candidates.emplace_back(std::filesystem::path(dataHome) / "fonts");
  else if (home && *home) candidates.emplace_back(std::filesystem::path(home) / ".local/share/fonts");
  if (home && *home) candidates.emplace_back(std::filesystem::path(home) / ".fonts");
  std::vector<std::filesystem::path> folders;
  for (auto& folder : candidates) {
    // With an error code, a folder that cannot be examined is skipped instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) folders.push_back(folder);
  }
  return folders;
}

}  // namespace app
