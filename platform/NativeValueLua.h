// How a NativeValue crosses into Lua and back (for binding code only: pulls in the Lua C API).
//
//   nil ↔ null, boolean ↔ bool, string ↔ text, function ↔ a callable taking no arguments,
//   number → int when it is a whole number that fits, else a real; int and real → number.
// Tables and userdata are not device-call arguments.
#pragma once

#include <cmath>
#include <climits>
#include <functional>

#include "bind/Callback.h"
#include "bind/Value.h"
#include "platform/NativeValue.h"

namespace bind {

template <>
struct Value<redoubt::NativeValue> {
  static bool Is(lua_State* L, int i) {
    switch (lua_type(L, i)) {
      case LUA_TNONE:
      case LUA_TNIL:
      case LUA_TBOOLEAN:
      case LUA_TNUMBER:
      case LUA_TSTRING:
      case LUA_TFUNCTION: return true;
      default: return false;
    }
  }
  static redoubt::NativeValue Get(lua_State* L, int i) {
    switch (lua_type(L, i)) {
      case LUA_TBOOLEAN: return lua_toboolean(L, i) != 0;
      case LUA_TNUMBER: {
        double d = lua_tonumber(L, i);
        if (std::floor(d) == d && d >= INT_MIN && d <= INT_MAX) return static_cast<int>(d);
        return d;
      }
      case LUA_TSTRING: return Value<std::string>::Get(L, i);
      case LUA_TFUNCTION: return redoubt::NativeValue::Function(Value<std::function<void()>>::Get(L, i));
      default: return nullptr;
    }
  }
  static void Push(lua_State* L, const redoubt::NativeValue& v) {
    std::visit(
        [L](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, std::monostate>) lua_pushnil(L);
          else if constexpr (std::is_same_v<X, redoubt::NativeValue::Function>) Value<std::function<void()>>::Push(L, x);
          else Value<X>::Push(L, x);
        },
        v.storage());
  }
  static const char* Expected() { return "nil, boolean, number, string or function"; }
};

}  // namespace bind
