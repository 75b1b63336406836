#include "engine/Settings.h"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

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
  Settings settings(std::move(data), std::move(source));
  for (auto key : RequiredKeys())
    if (!settings.Has(key)) settings.Fail(key, "is missing");
  settings.Text("macro_key");
  settings.Text("script_key");
  settings.Text("table_key");
  settings.UInt32("genius_number");
  return settings;
}

void Settings::SetCurrent(Settings settings) { CurrentSlot() = std::make_unique<Settings>(std::move(settings)); }

const Settings& Settings::Current() {
  if (!CurrentSlot()) throw SettingsError("no settings were loaded");
  return *CurrentSlot();
}

bool Settings::HasCurrent() { return CurrentSlot() != nullptr; }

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
  if (!it->is_number_unsigned() || it->get<uint64_t>() > std::numeric_limits<uint32_t>::max())
    Fail(key, "must be an unsigned 32-bit integer");
  return static_cast<uint32_t>(it->get<uint64_t>());
}

int64_t Settings::Integer(std::string_view key, int64_t fallback) const {
  auto it = data_->json.find(key);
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
