/*
 * Turns loosely typed values into text and compares them, working from the alternative the variant
 * holds.
 */
#include "platform/NativeValue.h"

#include <cmath>
#include <cstdio>

namespace redoubt {

bool NativeValue::ToText(std::string& out) const {
  if (isText()) {
    out = textValue();
    return true;
  }
  if (isInt()) {
    out = std::to_string(intValue());
    return true;
  }
  if (const double* d = std::get_if<double>(&value_)) {
    char buffer[32];
    // The longest result, such as -1.2345678901234e-308, has 21 characters and fits the buffer. A
    // real 2.0 gives "2", the same text as the int 2.
    std::snprintf(buffer, sizeof buffer, "%.14g", *d);  // Lua's own number format
    out = buffer;
    return true;
  }
  return false;
}

bool operator==(const NativeValue& a, const NativeValue& b) {
  // The kinds must match first, so int 1 and real 1.0 are unequal; this also keeps std::get below
  // from throwing.
  if (a.value_.index() != b.value_.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, NativeValue::Function>) return false;  // functions have no equality
        else return x == std::get<T>(b.value_);
      },
      a.value_);
}

std::string Describe(const NativeValue& value) {
  if (value.isNull()) return "null";
  if (value.isBool()) return value.boolValue() ? "true" : "false";
  if (value.isFunction()) return "function";
  std::string text;
  value.ToText(text);
  return value.isText() ? "\"" + text + "\"" : text;
}

}  // namespace redoubt
