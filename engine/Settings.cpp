/*
 * Loads host settings from a JSON object and checks them before any caller gets them. LoadFile
 * hands its text to Parse, which first looks for the required keys and then has CheckKinds test
 * kinds, lengths and ranges through the same accessors callers use later. Problems with a key go
 * through Fail, which throws SettingsError. SetCurrent stores one instance for the process, and
 * Current throws until that has happened.
 */
#include "engine/Settings.h"

#include <cctype>
#include <fstream>
#include <optional>
#include <utility>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

// Defined here so the header needs no JSON library. The destructor and moves are defaulted in this
// file because unique_ptr needs the complete type.
struct Settings::Data {
  nlohmann::json json;
};

namespace {
std::unique_ptr<Settings>& CurrentSlot() {
  static std::unique_ptr<Settings> current;
  return current;
}
}  // namespace

const std::vector<std::string_view>& Settings::RequiredKeys() {
  static const std::vector<std::string_view> keys = {
      "macro_key", "script_key", "table_key", "genius_number", "gm_password_hash",
      "user_center_client_key", "bugly_app_id_android", "bugly_app_id_ios"};
  return keys;
}

Settings::Settings(std::unique_ptr<Data> data, std::string source)
    : data_(std::move(data)), source_(std::move(source)) {}
// Copies the whole JSON tree, so the two objects share nothing. The source must not be moved-from,
// as its data_ is then null.
Settings::Settings(const Settings& other)
    : data_(std::make_unique<Data>(*other.data_)), source_(other.source_) {}
Settings& Settings::operator=(const Settings& other) {
  if (this != &other) {
    data_ = std::make_unique<Data>(*other.data_);
    source_ = other.source_;
  }
  return *this;
}
Settings::Settings(Settings&&) noexcept = default;
Settings& Settings::operator=(Settings&&) noexcept = default;
Settings::~Settings() = default;

Settings Settings::LoadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SettingsError("settings file \"" + file.string() + "\" cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file.string());
}

Settings Settings::Parse(std::string_view json, std::string source) {
  auto data = std::make_unique<Data>();
  try {
    data->json = nlohmann::json::parse(json);
  } catch (const nlohmann::json::parse_error& e) {
    throw SettingsError("settings file \"" + source + "\" is not valid JSON: " + e.what());
  }
  if (!data->json.is_object()) throw SettingsError("settings file \"" + source + "\" must hold a JSON object");
  // The object is built before it is checked because Has and Fail are members; a failed check
  // throws, so it never reaches the caller.
  Settings settings(std::move(data), std::move(source));
  for (auto key : RequiredKeys())
    if (!settings.Has(key)) settings.Fail(key, "is missing");
  settings.CheckKinds();
  return settings;
}

namespace {

// The length of what the standard Base64 text decodes to, or none when it is not such a text.
std::optional<size_t> Base64Length(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  // Counts at most two '='. A third stays in the part checked below and is refused there, as in
  // "A===".
  size_t padding = 0;
  while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
  for (char c : text.substr(0, text.size() - padding))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return std::nullopt;
  // Four characters carry three bytes, less one for each '=': 44 characters with one '=' give 44 /
  // 4 * 3 - 1 = 32.
  return text.size() / 4 * 3 - padding;
}

bool Ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
  return true;
}

// "pbkdf2-sha256$<iterations>$<salt>$<32-byte key>", the salt and key in Base64.
bool PasswordHashForm(std::string_view text) {
  std::vector<std::string_view> parts;
  // Splits at each '$' and keeps empty parts, so a doubled or trailing '$' raises the count and
  // fails the test for four.
  for (size_t start = 0;;) {
    size_t end = text.find('$', start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Nine digits at most, so stoll below can't overflow.
  if (parts.size() != 4 || parts[0] != "pbkdf2-sha256" || parts[1].empty() || parts[1].size() > 9) return false;
  for (char c : parts[1])
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  // The salt may have any length above zero, but the key must be 32 bytes. Text that is not Base64
  // gives no length, which never equals 32.
  return std::stoll(std::string(parts[1])) > 0 && Base64Length(parts[2]).value_or(0) > 0 && Base64Length(parts[3]) == 32u;
}

}  // namespace

void Settings::CheckKinds() const {
  // Lengths count bytes; as the text must also be ASCII, they equal the number of characters.
  for (auto [key, length] : {std::pair<std::string_view, size_t>{"macro_key", 9}, {"script_key", 6}, {"table_key", 7}}) {
    const std::string value = Text(key);
    if (value.size() != length || !Ascii(value))
      Fail(key, "must be " + std::to_string(length) + " printable ASCII characters");
  }
  UInt32("genius_number");
  if (!PasswordHashForm(Text("gm_password_hash")))
    Fail("gm_password_hash", "must have the form pbkdf2-sha256$<iterations>$<salt>$<hash> (Base64, a 32-byte hash)");
  // Called for their checks alone: Text throws on a missing, non-text or empty value. The Boolean
  // call below likewise refuses a wrong kind but accepts an absent key.
  for (auto key : {"user_center_client_key", "bugly_app_id_android", "bugly_app_id_ios"}) Text(key);
  Boolean("lua_debugger", false);
  if (Has("manifest_public_key") && Base64Length(Text("manifest_public_key")) != 32u)
    Fail("manifest_public_key", "must be the Base64 of a 32-byte key");
  struct Range {
    std::string_view key;
    int64_t low, high;
  };
  // Optional keys with inclusive bounds. A net_max_frame_bytes of 3 is refused, 4 is accepted, and
  // an absent key is skipped.
  for (const Range& r : {Range{"net_max_frame_bytes", 4, std::numeric_limits<int32_t>::max()},
                         Range{"download_max_bytes", 1, std::numeric_limits<int64_t>::max()},
                         Range{"download_min_rate", 0, std::numeric_limits<int32_t>::max()},
                         Range{"download_min_rate_seconds", 1, 86400}}) {
    if (!Has(r.key)) continue;
    // A number above the int64 maximum turns negative here and falls below `low`, which is at
    // least 0 in every row, so it is refused too.
    const int64_t value = Integer(r.key, 0);
    if (value < r.low || value > r.high)
      Fail(r.key, "must be an integer from " + std::to_string(r.low) + " to " + std::to_string(r.high));
  }
}

// Destroys the previous settings, so references obtained from Current() must not be kept across
// this call.
void Settings::SetCurrent(Settings settings) { CurrentSlot() = std::make_unique<Settings>(std::move(settings)); }

const Settings& Settings::Current() {
  if (!CurrentSlot()) throw SettingsError("no settings were loaded");
  return *CurrentSlot();
}

bool Settings::HasCurrent() { return CurrentSlot() != nullptr; }

// Tests presence only: a key holding null counts as present, and it is the typed accessors that
// refuse it.
bool Settings::Has(std::string_view key) const { return data_->json.contains(key); }

void Settings::Fail(std::string_view key, std::string_view problem) const {
  throw SettingsError("settings file \"" + source_ + "\": key \"" + std::string(key) + "\" " + std::string(problem));
}

std::string Settings::Text(std::string_view key) const {
  auto it = data_->json.find(key);
  if (it == data_->json.end()) Fail(key, "is missing");
  if (!it->is_string()) Fail(key, "must be a text");
  auto value = it->get<std::string>();
  if (value.empty()) Fail(key, "must not be empty");
  return value;
}

uint32_t Settings::UInt32(std::string_view key) const {
  auto it = data_->json.find(key);
  if (it == data_->json.end()) Fail(key, "is missing");
  // Compared as 64 bits before narrowing, since 4294967296 would otherwise become 0. Negative
  // numbers and fractions such as 5.0 are not unsigned integers in the parser and are refused.
  if (!it->is_number_unsigned() || it->get<uint64_t>() > std::numeric_limits<uint32_t>::max())
    Fail(key, "must be an unsigned 32-bit integer");
  return static_cast<uint32_t>(it->get<uint64_t>());
}

int64_t Settings::Integer(std::string_view key, int64_t fallback) const {
  auto it = data_->json.find(key);
  // The fallback stands in for an absent key only; a value of the wrong kind throws.
  if (it == data_->json.end()) return fallback;
  if (!it->is_number_integer()) Fail(key, "must be an integer");
  return it->get<int64_t>();
}

bool Settings::Boolean(std::string_view key, bool fallback) const {
  auto it = data_->json.find(key);
  if (it == data_->json.end()) return fallback;
  if (!it->is_boolean()) Fail(key, "must be true or false");
  return it->get<bool>();
}

}  // namespace engine
