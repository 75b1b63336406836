// A table of named constants stored on an object (strings, integers, reals and flags typed in the
// editor). Lookups build a key index on first use.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/Component.h"

namespace redoubt {

struct ReferHashMapKeyValue {
  REDOUBT_PLAIN_CLASS(ReferHashMapKeyValue)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::type>("type");
    d.template field<&Self::key>("key");
    d.template field<&Self::stringValue>("stringValue");
    d.template field<&Self::floatValue>("floatValue");
    d.template field<&Self::intValue>("intValue");
    d.template field<&Self::boolValue>("boolValue");
    d.template staticField<&ReferHashMapKeyValue::allTypeString>("allTypeString");
  }
  static inline std::vector<std::string> allTypeString{"string", "int", "float", "bool"};

  std::string type = "string";
  std::string key = "tmp";
  std::string stringValue = "tmp";
  float floatValue = 0;
  int intValue = 0;
  bool boolValue = false;
};

class ReferHashMap : public engine::Component {
  REDOUBT_CLASS(ReferHashMap, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::values>("values");
    d.template method<&Self::Get>("Get");
  }

  std::vector<ReferHashMapKeyValue> values;

  // An "int" entry gives its integer; "string", "float" and "bool" give their text; nothing
  // (logged) when the key is absent or of another type.
  std::optional<std::variant<int, std::string>> Get(const std::string& n);

 private:
  std::optional<std::unordered_map<std::string, size_t>> cache_;
};

}  // namespace redoubt
