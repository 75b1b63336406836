// Player preferences: a small key-value store (integers, reals, texts) that survives restarts.
//
// Kept in "playerprefs.json" in the persistent-data folder. Set… changes the values in memory;
// Save writes them atomically (a temporary file, flushed, then renamed over the old one), so a crash
// mid-write leaves the previous file intact. Unsaved changes are also saved when the process exits
// normally. A key holds one kind of value: reading it as another kind gives the default. Frame loop
// only.
#pragma once

#include <string>

#include "engine/ClassDecl.h"

namespace engine {

class PlayerPrefs {
  REDOUBT_PLAIN_CLASS(PlayerPrefs)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template overloads<&Self::GetInt, &Self::GetIntOrZero>("GetInt");
    d.template function<&Self::SetInt>("SetInt");
    d.template overloads<&Self::GetFloat, &Self::GetFloatOrZero>("GetFloat");
    d.template function<&Self::SetFloat>("SetFloat");
    d.template overloads<&Self::GetString, &Self::GetStringOrEmpty>("GetString");
    d.template function<&Self::SetString>("SetString");
    d.template function<&Self::HasKey>("HasKey");
    d.template function<&Self::DeleteKey>("DeleteKey");
    d.template function<&Self::DeleteAll>("DeleteAll");
    d.template function<&Self::Save>("Save");
  }

  static constexpr const char* kFileName = "playerprefs.json";

  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static float GetFloat(const std::string& key, float defaultValue = 0);
  static void SetFloat(const std::string& key, float value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = {});
  static void SetString(const std::string& key, const std::string& value);
  // The forms without a default, for scripts (default arguments are invisible to the binding).
  static int GetIntOrZero(const std::string& key) { return GetInt(key); }
  static float GetFloatOrZero(const std::string& key) { return GetFloat(key); }
  static std::string GetStringOrEmpty(const std::string& key) { return GetString(key); }
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes the values if anything changed since they were read or saved; false when writing failed
  // (the previous file is then untouched).
  static bool Save();
  // Drops the values in memory without saving, so the next access reads the file again (tests, or a
  // changed persistent-data folder).
  static void Reload();
};

}  // namespace engine
