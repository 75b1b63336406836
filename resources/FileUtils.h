// Whole-file reads and writes and sorted folder walks, as the content tools and the manifest check
// use them. Not for the frame loop's hot paths.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace redoubt {

// Regular files below `folder` (its subfolders included) with extension `ext` (any when empty),
// sorted by path so that every walk sees the same order. A missing folder gives none.
std::vector<std::filesystem::path> SortedFilesBelow(const std::filesystem::path& folder, std::string_view ext = {});
// The file's whole content; throws std::runtime_error naming the file when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);
// Replaces the file's content (its folder is created); throws std::runtime_error on failure.
void WriteWholeFile(const std::filesystem::path& file, std::string_view content);

}  // namespace redoubt
