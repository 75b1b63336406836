// Build-time keys and ids of the host (cipher keys, the Pike mask, the GM password hash, SDK ids),
// read from one JSON settings file instead of being written into the source.
//
// The file is an object of named values; docs/settings.md lists every key. Errors name the file and
// the key but never a value: most values are secrets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Settings {
 public:
  // The keys every settings file must hold; checked on load, with the kind and form of every key.
  static const std::vector<std::string_view>& RequiredKeys();

  static Settings LoadFile(const std::filesystem::path& file);
  static Settings Parse(std::string_view json, std::string source = "settings");

  // The process-wide settings the host reads its keys from.
  static void SetCurrent(Settings settings);
  static const Settings& Current();
  static bool HasCurrent();

  bool Has(std::string_view key) const;
  std::string Text(std::string_view key) const;
  uint32_t UInt32(std::string_view key) const;
  int64_t Integer(std::string_view key, int64_t fallback) const;
  bool Boolean(std::string_view key, bool fallback) const;

  const std::string& Source() const { return source_; }

  Settings(const Settings&);
  Settings& operator=(const Settings&);
  Settings(Settings&&) noexcept;
  Settings& operator=(Settings&&) noexcept;
  ~Settings();

 private:
  struct Data;
  Settings(std::unique_ptr<Data> data, std::string source);
  [[noreturn]] void Fail(std::string_view key, std::string_view problem) const;
  // Every key the host reads, by kind and form (lengths, ranges, encodings); throws on the first wrong one.
  void CheckKinds() const;

  std::unique_ptr<Data> data_;
  std::string source_;
};

}  // namespace engine
