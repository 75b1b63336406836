// Where the host may write a file whose path came from scripts or the network: inside the persistent
// data folder, or inside the platform's cache folder (where installation packages download), once
// "..", relative and absolute forms and symbolic links have been resolved. Everything else is refused
// before anything is written.
//
// Frame loop (the platform's cache folder is asked of the platform side when not yet known).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace redoubt {

struct WritablePath {
  // The resolved absolute path when `path` stays inside a writable folder; otherwise none, with `why`
  // (if given) set to a message naming the path.
  static std::optional<std::filesystem::path> Resolve(const std::string& path, std::string* why = nullptr);
  // Resolve's verdict alone: empty when writable, else the message.
  static std::string Refusal(const std::string& path);
};

}  // namespace redoubt
