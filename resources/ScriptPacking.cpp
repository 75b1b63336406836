/*
 * Packs Lua sources by compressing, enciphering and writing them under hex names; scripts and the
 * macro share PackScriptBytes and differ in key and output name.
 */
#include "resources/ScriptPacking.h"

#include <algorithm>
#include <stdexcept>

#include "resources/CustomCryptograph.h"
#include "resources/FileUtils.h"
#include "resources/LuaZipHelper.h"
#include "resources/QuobeALG.h"

namespace fs = std::filesystem;

namespace redoubt {
std::string PackScriptBytes(const std::string& source, const std::string& key) {
  // Compression has to come first, since enciphered bytes hardly shrink; a reader must decipher
  // before unpacking.
  engine::Bytes packed = LuaZipHelper::GetCompressBytes(engine::AsBytes(source));
  CustomCryptograph::Encrypt(packed, key);
  return engine::ToText(packed);
}

std::vector<PackedScript> PackScripts(const fs::path& source, const fs::path& outputDir) {
  if (!fs::is_directory(source)) throw std::runtime_error("no such script folder: " + source.string());
  std::vector<fs::path> files;
  // The match is case-sensitive, so "A.LUA" is passed over.
  for (const auto& entry : fs::recursive_directory_iterator(source))
    if (entry.is_regular_file() && entry.path().extension() == ".lua") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  const std::string key = CustomCryptograph::ScriptKey();
  std::vector<PackedScript> packed;
  for (const fs::path& file : files) {
    std::string name = fs::relative(file, source).replace_extension().generic_string();
    std::string pointed = name;
    std::replace(pointed.begin(), pointed.end(), '/', '.');
    // For ui/login.lua the name is "ui/login", the pointed form "ui.login" and the file
    // "75692e6c6f67696e.bytes".
    fs::path output = outputDir / (QuobeALG::EncodeHexString(pointed) + ".bytes");
    WriteWholeFile(output, PackScriptBytes(ReadWholeFile(file), key));
    packed.push_back({name, output});
  }
  return packed;
}

void PackMacro(const fs::path& source, const fs::path& output) {
  WriteWholeFile(output, PackScriptBytes(ReadWholeFile(source), CustomCryptograph::MacroKey()));
}

}  // namespace redoubt
