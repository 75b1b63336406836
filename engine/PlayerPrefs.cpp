/*
 * Keeps typed preferences in one process-wide Store, read from a JSON file on first access and
 * written back on Save or when the store is destroyed. The public functions go through Store::Get,
 * which makes sure the map belongs to the current data folder; Reload alone bypasses it. Changes
 * set a dirty flag, which decides whether anything needs writing.
 */
#include "engine/PlayerPrefs.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "engine/Application.h"
#include "engine/Log.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

using Value = std::variant<int, float, std::string>;
using PrefsJson = nlohmann::json;

// While values is set, file names the path it was read from, and dirty tells whether the map has
// changed since it was read or written.
struct Store {
  std::optional<std::map<std::string, Value>> values;  // none until read
  fs::path file;
  bool dirty = false;

  ~Store() {
    if (dirty) Write();
  }

  std::map<std::string, Value>& Get() {
    fs::path current = Application::info().persistentDataPath / PlayerPrefs::kFileName;
    if (values && current != file) {
      // Has to run before Read, since Write still uses the old path in file.
      if (dirty) Write();  // the data folder moved; keep what was set for the old one
      values.reset();
    }
    if (!values) Read(current);
    return *values;
  }

  void OutOfRange(const std::string& key, const char* kind) const {
    Log::Warning("PlayerPrefs: \"" + key + "\" in " + file.string() + " is outside the range of " + kind +
                 "; it reads as the default");
  }

  void Read(const fs::path& from) {
    file = from;
    // Set before the file is opened, so a missing or damaged file counts as read and gives an
    // empty map instead of a new attempt on each access.
    values.emplace();
    dirty = false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    PrefsJson doc = PrefsJson::parse(in, nullptr, false);
    if (!doc.is_object()) {
      Log::Error("PlayerPrefs: " + file.string() + " is damaged; starting with no preferences");
      return;
    }
    for (auto& [key, v] : doc.items()) {
      // Each entry is an object with one member naming its kind, such as "coins": {"int": 5}.
      // Other shapes are skipped.
      if (!v.is_object() || v.size() != 1) continue;
      auto it = v.begin();
      // The parser stores non-negative integers as unsigned, hence the two comparisons. Without
      // them 4294967297 would wrap to 1.
      if (it.key() == "int" && it->is_number_integer()) {
        // Out of range (a file written by hand or another program): the default, never a wrapped value.
        const bool fits = it->is_number_unsigned() ? it->get<uint64_t>() <= uint64_t{INT32_MAX}
                                                   : it->get<int64_t>() >= INT32_MIN && it->get<int64_t>() <= INT32_MAX;
        if (fits) (*values)[key] = it->get<int>();
        else OutOfRange(key, "an int");
      } else if (it.key() == "float" && it->is_number()) {
        // Whole numbers count too, so {"float": 2} reads as 2.0. The size is tested as a double
        // because 1e39 does not fit a float.
        const double d = it->get<double>();
        if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) (*values)[key] = static_cast<float>(d);
        else OutOfRange(key, "a float");
      }
      else if (it.key() == "string" && it->is_string()) (*values)[key] = it->get<std::string>();
    }
  }

  bool Write() {
    if (!values || file.empty()) return true;
    PrefsJson doc = PrefsJson::object();
    for (auto& [key, v] : *values) {
      if (auto* i = std::get_if<int>(&v)) doc[key] = {{"int", *i}};
      else if (auto* f = std::get_if<float>(&v)) doc[key] = {{"float", *f}};
      else doc[key] = {{"string", std::get<std::string>(v)}};
    }
    std::string text = doc.dump(1, '\t');
    std::error_code ec;
    // The result is not tested here; if the folder is missing, opening the temporary file fails
    // and is reported below.
    fs::create_directories(file.parent_path(), ec);
    fs::path tmp = file;
    tmp += ".tmp";
    // The new bytes reach the disk before the rename makes them the preferences.
    FILE* out = std::fopen(tmp.c_str(), "wb");
    bool ok = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fflush hands the buffered bytes to the system and fsync sends them on to the disk, so the
    // order matters. With ok placed last, both still run after a short write.
    if (out) ok = std::fflush(out) == 0 && fsync(fileno(out)) == 0 && ok;
    if (out) ok = std::fclose(out) == 0 && ok;
    if (ok) {
      // The temporary file lies in the same folder, so the rename replaces the old file in one
      // step.
      fs::rename(tmp, file, ec);
      ok = !ec;
    }
    if (!ok) {
      fs::remove(tmp, ec);
      Log::Error("PlayerPrefs: cannot write " + file.string());
      return false;
    }
    // Reached only on success; after a failure the flag stays set and a later Save tries again.
    dirty = false;
    return true;
  }
};

Store& TheStore() {
  static Store store;
  return store;
}

template <class T>
T GetAs(const std::string& key, T fallback) {
  auto& values = TheStore().Get();
  auto it = values.find(key);
  if (it == values.end()) return fallback;
  // The kind must match exactly, with no conversion: a key set by SetInt gives GetFloat its
  // fallback.
  auto* v = std::get_if<T>(&it->second);
  return v ? *v : fallback;
}

void Put(const std::string& key, Value value) {
  Store& s = TheStore();
  s.Get()[key] = std::move(value);
  // Set after Get, because Get may read a file and clear the flag.
  s.dirty = true;
}

}  // namespace

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) { return GetAs<int>(key, defaultValue); }
void PlayerPrefs::SetInt(const std::string& key, int value) { Put(key, value); }
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) { return GetAs<float>(key, defaultValue); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Put(key, value); }
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return GetAs<std::string>(key, defaultValue);
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Put(key, value); }
bool PlayerPrefs::HasKey(const std::string& key) { return TheStore().Get().count(key) > 0; }

void PlayerPrefs::DeleteKey(const std::string& key) {
  // Deleting an absent key leaves the flag alone, so it causes no write.
  if (TheStore().Get().erase(key)) TheStore().dirty = true;
}

void PlayerPrefs::DeleteAll() {
  Store& s = TheStore();
  if (!s.Get().empty()) s.dirty = true;
  s.Get().clear();
}

bool PlayerPrefs::Save() {
  Store& s = TheStore();
  // Called for its side effect: if the data folder has changed, the old values are written and the
  // new file read before dirty is tested.
  s.Get();
  return !s.dirty || s.Write();
}

void PlayerPrefs::Reload() {
  Store& s = TheStore();
  // An empty optional is enough to make the next Get read again, even when the path is unchanged.
  s.values.reset();
  s.dirty = false;
}

}  // namespace engine
