/*
 * Walks folders and moves whole files through memory. The walk keeps quiet about file-system
 * errors, while a file that cannot be opened or written throws.
 */
#include "resources/FileUtils.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace redoubt {

std::vector<fs::path> SortedFilesBelow(const fs::path& folder, std::string_view ext) {
  std::vector<fs::path> files;
  if (folder.empty()) return files;
  std::error_code ec;
  // The error-code forms keep a missing or unreadable folder from throwing; the walk ends there
  // with the files found so far.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && (ext.empty() || it->path().extension() == ext)) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteWholeFile(const fs::path& file, std::string_view content) {
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // A failed open is caught here too, since the write then leaves the stream in its error state.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace redoubt
