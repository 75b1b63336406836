// The loosely typed values that cross TryCall: the arguments scripts pass and the boxed results.
//
// Scripts give a list of Lua values; the binding maps nil to an empty value, booleans, numbers,
// strings and functions to the matching alternative. Results are empty (null), a boxed bool, a boxed
// int or a string.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace redoubt {

class NativeValue {
 public:
  using Function = std::function<void()>;
  using Storage = std::variant<std::monostate, bool, int, double, std::string, Function>;

  NativeValue() = default;
  NativeValue(std::nullptr_t) {}                                // NOLINT: null converts implicitly
  NativeValue(bool b) : value_(b) {}                            // NOLINT
  NativeValue(int i) : value_(i) {}                             // NOLINT
  NativeValue(double d) : value_(d) {}                          // NOLINT
  NativeValue(std::string s) : value_(std::move(s)) {}          // NOLINT
  NativeValue(const char* s) : value_(std::string(s)) {}        // NOLINT
  NativeValue(Function f) : value_(std::move(f)) {}             // NOLINT

  bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
  bool isBool() const { return std::holds_alternative<bool>(value_); }
  bool isInt() const { return std::holds_alternative<int>(value_); }
  bool isNumber() const { return isInt() || std::holds_alternative<double>(value_); }
  bool isText() const { return std::holds_alternative<std::string>(value_); }
  bool isFunction() const { return std::holds_alternative<Function>(value_) && std::get<Function>(value_); }

  bool boolValue() const { return std::get<bool>(value_); }
  int intValue() const { return std::get<int>(value_); }
  const std::string& textValue() const { return std::get<std::string>(value_); }
  const Function& functionValue() const { return std::get<Function>(value_); }

  // Lua truth: only null and false are false.
  bool truthy() const { return !isNull() && !(isBool() && !boolValue()); }
  // Texts as they are, numbers as Lua writes them ("12", "0.5"); false for anything else.
  bool ToText(std::string& out) const;

  const Storage& storage() const { return value_; }
  friend bool operator==(const NativeValue& a, const NativeValue& b);

 private:
  Storage value_;
};

using NativeArgs = std::vector<NativeValue>;

// For test output and log lines: null, true, 12, "text", function.
std::string Describe(const NativeValue& value);

}  // namespace redoubt
