// Script packing, part of the content tools: plain Lua files become the host's script files.
//
// A file <src>/ui/login.lua is the script "ui/login"; its file name is the hex of "ui.login" with
// ".bytes", its content the gzip of the source enciphered with the script key. The macro script is
// packed the same way with the macro key, as "macro.bytes".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace redoubt {

struct PackedScript {
  std::string name;               // "ui/login"
  std::filesystem::path output;   // where it was written
};

// Packs every .lua file below `source` into `outputDir` (created if missing). Files are visited in a
// fixed order, so the same sources give byte-identical output.
std::vector<PackedScript> PackScripts(const std::filesystem::path& source, const std::filesystem::path& outputDir);
// Packs one macro script into `output` (a file path).
void PackMacro(const std::filesystem::path& source, const std::filesystem::path& output);
// The packed bytes of one script source under `key`.
std::string PackScriptBytes(const std::string& source, const std::string& key);

}  // namespace redoubt
