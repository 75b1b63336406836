// Where the machine keeps its fonts: the folders font packages install into (scripts/setup.sh puts
// the demo's and the tests' fonts there) and the user's own. Development runs of a content source
// serve the font files a source names but does not carry from here (Application::info().fontFolders),
// as a package build copies them in.
#pragma once

#include <filesystem>
#include <vector>

namespace app {

// The existing ones, system folders first, then $XDG_DATA_HOME/fonts (or ~/.local/share/fonts) and
// ~/.fonts.
std::vector<std::filesystem::path> MachineFontFolders();

}  // namespace app
