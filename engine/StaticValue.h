// Static values that scripts may keep as plain fields.
//
// The binding keeps the values of some static properties (a service's `instance`, constants) in the
// Lua type tables themselves, so that reading one costs what reading a table field does. Such a value
// stays right only if every change reaches Lua: whoever changes it calls AnnounceStaticChange(), and
// every Lua state drops what it kept and asks the host again on the next read.
//
//   d.template property<&Self::instance, nullptr, engine::Announced>("instance");  // changes announced
//   static inline engine::StaticValue<bool> noNet{false};                            // assignment announces
//   d.template staticField<&Self::noNet>("noNet");
//
// Frame loop only, like everything that touches Lua.
#pragma once

#include <type_traits>
#include <utility>

namespace engine {

// The tag of a static property whose every change is announced (third argument of `property`).
struct Announced {};
// The default: nothing is announced, so the binding asks the host on every read.
struct Unannounced {};

// Tells every listener (the binding) that an announced static value changed.
void AnnounceStaticChange();
using StaticChangeListener = void (*)();
void SetStaticChangeListener(StaticChangeListener listener);

// A static variable whose assignment announces the change; reads as the value it holds.
template <class T>
class StaticValue {
 public:
  using ValueType = T;
  StaticValue() = default;
  explicit StaticValue(T value) : value_(std::move(value)) {}
  StaticValue& operator=(T value) {
    value_ = std::move(value);
    AnnounceStaticChange();
    return *this;
  }
  operator const T&() const { return value_; }  // NOLINT
  const T& get() const { return value_; }
  friend bool operator==(const StaticValue& a, const T& b) { return a.value_ == b; }

 private:
  T value_{};
};

template <class T>
inline constexpr bool kIsStaticValue = false;
template <class T>
inline constexpr bool kIsStaticValue<StaticValue<T>> = true;

}  // namespace engine
