// How each C++ type crosses the border (docs/binding.md states the same rules for script authors).
//
//   Value<T>::Is(L, i)    does the Lua value at i fit a T? Never raises, never allocates.
//   Value<T>::Get(L, i)   the T (only after Is).
//   Value<T>::Push(L, v)  pushes one Lua value.
//   Param<P>              storage for a parameter of type P while a host function runs.
//
// Internal to the binding layer (pulls in the Lua C API).
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "bind/Lua.h"
#include "engine/Bytes.h"
#include "engine/FrameTask.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Utf.h"

namespace bind {

template <class T, class = void>
struct Value {
  static_assert(sizeof(T) == 0, "this type has no Lua conversion (see bind/Value.h)");
};

namespace detail {
template <class T, class = void>
struct IsDeclared : std::false_type {};
template <class T>
struct IsDeclared<T, std::void_t<decltype(T::kClassName)>> : std::true_type {};
template <class T>
inline constexpr bool kEngineObject = std::is_base_of_v<engine::Object, T>;
template <class T>
inline constexpr bool kPlainClass = IsDeclared<T>::value && !kEngineObject<T>;
}  // namespace detail

// ---------------------------------------------------------------------------------------------------
// Numbers and booleans
// ---------------------------------------------------------------------------------------------------
// Booleans take any value by Lua truth: nil and false are false.
template <>
struct Value<bool> {
  static bool Is(lua_State*, int) { return true; }
  static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
  static const char* Expected() { return "boolean"; }
};

// Numbers: a Lua number, or a text Lua converts to one (as the standard library takes them).
// kFused: the check can follow the conversion (a 0 from lua_tonumber is then checked), one call.
//
// Integers up to 32 bits: truncated toward zero, then wrapped to the width (as the bit library).
template <class T>
struct Value<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char16_t> &&
                                  sizeof(T) <= 4>> {
  static constexpr bool kFused = true;
  static bool Is(lua_State* L, int i) { return lua_isnumber(L, i) != 0; }
  static T Get(lua_State* L, int i) {
    double d = lua_tonumber(L, i);
    int64_t t = (d > -9.2e18 && d < 9.2e18) ? static_cast<int64_t>(d) : 0;
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(static_cast<uint64_t>(t)));
  }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static const char* Expected() { return "number"; }
};

// Characters (char16_t, one UTF-16 unit): a number (the unit, wrapped to 16 bits) or a text of exactly
// one character of the Basic Multilingual Plane ("A", "中"); results are numbers.
template <>
struct Value<char16_t> {
  static std::optional<char16_t> OneCharacter(std::string_view text) {
    if (text.empty() || !engine::IsValidUtf8(text)) return std::nullopt;
    size_t pos = 0;
    char32_t cp = engine::DecodeUtf8(text, pos);
    if (pos != text.size() || cp > 0xFFFF) return std::nullopt;
    return static_cast<char16_t>(cp);
  }
  static bool Is(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TSTRING) {
      size_t n = 0;
      const char* s = lua_tolstring(L, i, &n);
      return OneCharacter({s, n}).has_value();
    }
    return lua_type(L, i) == LUA_TNUMBER;
  }
  static char16_t Get(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TSTRING) {
      size_t n = 0;
      const char* s = lua_tolstring(L, i, &n);
      return OneCharacter({s, n}).value_or(u'\0');
    }
    return Value<uint16_t>::Get(L, i);
  }
  static void Push(lua_State* L, char16_t v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static const char* Expected() { return "number or one-character string"; }
};

// 64-bit integers stay exact: numbers within ±2^53 are Lua numbers, larger values boxed int64 (1LL).
// Parameters take a number, a boxed integer or a decimal text.
template <class T>
struct Value<T, std::enable_if_t<std::is_integral_v<T> && sizeof(T) == 8>> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER || IsInt64Like(L, i); }
  static T Get(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TNUMBER) {
      double d = lua_tonumber(L, i);
      if constexpr (std::is_signed_v<T>) return (d > -9.2e18 && d < 9.2e18) ? static_cast<T>(d) : 0;
      else return (d >= 0 && d < 1.8e19) ? static_cast<T>(d) : static_cast<T>(static_cast<int64_t>(d));
    }
    int64_t v = 0;
    ReadInt64(L, i, v);
    return static_cast<T>(v);
  }
  static void Push(lua_State* L, T v) {
    if constexpr (std::is_signed_v<T>) PushInt64(L, v);
    else PushUInt64(L, v);
  }
  static const char* Expected() { return "integer"; }
};

template <class T>
struct Value<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr bool kFused = true;
  static bool Is(lua_State* L, int i) { return lua_isnumber(L, i) != 0; }
  static T Get(lua_State* L, int i) { return static_cast<T>(lua_tonumber(L, i)); }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static const char* Expected() { return "number"; }
};

// Enumerations are their numbers.
template <class T>
struct Value<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static constexpr bool kFused = true;
  static bool Is(lua_State* L, int i) { return lua_isnumber(L, i) != 0; }
  static T Get(lua_State* L, int i) { return static_cast<T>(Value<U>::Get(L, i)); }
  static void Push(lua_State* L, T v) { Value<U>::Push(L, static_cast<U>(v)); }
  static const char* Expected() { return "number (enum)"; }
};

// ---------------------------------------------------------------------------------------------------
// Texts: strings, and numbers by Lua's own conversion
// ---------------------------------------------------------------------------------------------------
inline bool IsText(lua_State* L, int i) {
  int t = lua_type(L, i);
  return t == LUA_TSTRING || t == LUA_TNUMBER;
}
inline std::string_view TextAt(lua_State* L, int i) {
  size_t n = 0;
  const char* s = lua_tolstring(L, i, &n);
  return {s, n};
}

template <>
struct Value<std::string_view> {  // valid while the host function runs
  static bool Is(lua_State* L, int i) { return IsText(L, i); }
  static std::string_view Get(lua_State* L, int i) { return TextAt(L, i); }
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  static const char* Expected() { return "string"; }
};
template <>
struct Value<std::string> {
  static bool Is(lua_State* L, int i) { return IsText(L, i); }
  static std::string Get(lua_State* L, int i) { return std::string(TextAt(L, i)); }
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  static const char* Expected() { return "string"; }
};
template <>
struct Value<const char*> {
  static bool Is(lua_State* L, int i) { return IsText(L, i); }
  static const char* Get(lua_State* L, int i) { return lua_tostring(L, i); }
  static void Push(lua_State* L, const char* v) {
    if (v) lua_pushstring(L, v);
    else lua_pushnil(L);
  }
  static const char* Expected() { return "string"; }
};

// ---------------------------------------------------------------------------------------------------
// Byte arrays: ByteArray userdata (mutable) or, where only read, a Lua string
// ---------------------------------------------------------------------------------------------------
inline engine::ByteView BytesAt(lua_State* L, int i) {
  if (auto* b = ToBoxOf<BytesBox>(L, i, BoxKind::Bytes)) return b->bytes();
  size_t n = 0;
  const char* s = lua_tolstring(L, i, &n);
  return {reinterpret_cast<const uint8_t*>(s), n};
}
inline bool IsBytesLike(lua_State* L, int i) {
  return lua_type(L, i) == LUA_TSTRING || ToBoxOf<BytesBox>(L, i, BoxKind::Bytes) != nullptr;
}

template <>
struct Value<engine::ByteView> {
  static bool Is(lua_State* L, int i) { return IsBytesLike(L, i); }
  static engine::ByteView Get(lua_State* L, int i) { return BytesAt(L, i); }
  static void Push(lua_State* L, engine::ByteView v) { PushNewBytes(L, engine::Bytes(v.begin(), v.end())); }
  static const char* Expected() { return "ByteArray or string"; }
};
template <>
struct Value<engine::Bytes> {  // by value: a copy of either form; results become a new ByteArray
  static bool Is(lua_State* L, int i) { return IsBytesLike(L, i); }
  static engine::Bytes Get(lua_State* L, int i) {
    engine::ByteView v = BytesAt(L, i);
    return engine::Bytes(v.begin(), v.end());
  }
  static void Push(lua_State* L, engine::Bytes v) { PushNewBytes(L, std::move(v)); }
  static const char* Expected() { return "ByteArray or string"; }
};

// ---------------------------------------------------------------------------------------------------
// Value types: Lua tables with shared metatables (vector arithmetic runs in Lua)
// ---------------------------------------------------------------------------------------------------
namespace detail {
inline float FieldOf(lua_State* L, int i, const char* key, float fallback = 0) {
  lua_getfield(L, i, key);
  float v = lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : fallback;
  lua_pop(L, 1);
  return v;
}
inline void SetField(lua_State* L, const char* key, float v) {
  lua_pushnumber(L, static_cast<lua_Number>(v));
  lua_setfield(L, -2, key);
}
inline void NewValueTable(lua_State* L, int metaRef, int fields) {
  lua_createtable(L, 0, fields);
  lua_rawgeti(L, LUA_REGISTRYINDEX, metaRef);
  lua_setmetatable(L, -2);
}
}  // namespace detail

// Every declared value type (engine/ValueTypes.h): a table with its fields; a missing field (or one
// that is not a number) takes the type's default. The type is exported by ExportValueType.
namespace detail {
size_t NextValueTypeIndex();
template <class V>
size_t ValueTypeIndex() {
  static const size_t index = NextValueTypeIndex();
  return index;
}
int ValueMeta(lua_State* L, size_t index, std::string_view name);  // raises when not exported
// Makes (or finds in the prelude) the metatable and global of a value type; returns its reference.
int MakeValueType(lua_State* L, std::string_view name, const std::string_view* fields, const float* defaults, size_t n);
}  // namespace detail

template <class V>
struct Value<V, std::enable_if_t<engine::kIsValueType<V>>> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static V Get(lua_State* L, int i) {
    V v{};
    for (const auto& f : engine::ValueType<V>::kFields) v.*(f.member) = detail::FieldOf(L, i, f.name.data(), v.*(f.member));
    return v;
  }
  static void Push(lua_State* L, const V& v) {
    constexpr auto& fields = engine::ValueType<V>::kFields;
    int meta = detail::ValueMeta(L, detail::ValueTypeIndex<V>(), engine::ValueType<V>::kName);
    detail::NewValueTable(L, meta, static_cast<int>(std::size(fields)));
    for (const auto& f : fields) detail::SetField(L, f.name.data(), v.*(f.member));
  }
  static const char* Expected() { return engine::ValueType<V>::kName.data(); }
};

// Exports a value type: the prelude's (with its methods) when it has one by that name, else a plain
// one from the declaration. Every state exports engine::AllValueTypes when it starts.
template <class V>
void ExportValueType(lua_State* L) {
  using Decl = engine::ValueType<V>;
  constexpr size_t n = std::size(Decl::kFields);
  std::string_view names[n];
  float defaults[n];
  const V zero{};
  for (size_t i = 0; i < n; ++i) {
    names[i] = Decl::kFields[i].name;
    defaults[i] = zero.*(Decl::kFields[i].member);
  }
  const size_t index = detail::ValueTypeIndex<V>();
  auto& metas = Ctx(L).valueMetas;
  if (metas.size() <= index) metas.resize(index + 1, LUA_NOREF);
  if (metas[index] == LUA_NOREF) metas[index] = detail::MakeValueType(L, Decl::kName, names, defaults, n);
}

// ---------------------------------------------------------------------------------------------------
// Engine objects (weak userdata, one per object) and plain host classes (shared ownership)
// ---------------------------------------------------------------------------------------------------
// A parameter T* takes nil or an object of T (or derived); a destroyed object arrives as nullptr.
template <class T>
struct Value<T*, std::enable_if_t<detail::kEngineObject<T>>> {
  static bool Is(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return true;
    ObjectBox* b = ToObjectBox(L, i);
    return b && IsA(b, T::StaticClass());
  }
  static T* Get(lua_State* L, int i) {
    ObjectBox* b = ToObjectBox(L, i);
    return b ? static_cast<T*>(b->ref.get()) : nullptr;
  }
  static void Push(lua_State* L, const T* v) { PushObject(L, const_cast<T*>(v)); }
  static const char* Expected() { return T::kClassName.data(); }
};
template <class T>
struct Value<engine::Weak<T>> {
  static bool Is(lua_State* L, int i) { return Value<T*>::Is(L, i); }
  static engine::Weak<T> Get(lua_State* L, int i) { return Value<T*>::Get(L, i); }
  static void Push(lua_State* L, const engine::Weak<T>& v) { PushObject(L, v.get()); }
  static const char* Expected() { return T::kClassName.data(); }
};

// A shared engine object (an asset): the userdata shares ownership; as a parameter it must have come
// to Lua as a shared object (or be nil).
template <class T>
struct Value<std::shared_ptr<T>, std::enable_if_t<detail::kEngineObject<T>>> {
  static ObjectBox* BoxAt(lua_State* L, int i) {
    ObjectBox* b = ToObjectBox(L, i);
    return b && b->owner && IsA(b, T::StaticClass()) ? b : nullptr;
  }
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || BoxAt(L, i); }
  static std::shared_ptr<T> Get(lua_State* L, int i) {
    ObjectBox* b = BoxAt(L, i);
    if (!b || !b->ref.get()) return nullptr;
    return std::shared_ptr<T>(b->owner, static_cast<T*>(b->owner.get()));
  }
  static void Push(lua_State* L, const std::shared_ptr<T>& v) {
    if (!v) lua_pushnil(L);
    else PushSharedObject(L, std::shared_ptr<engine::Object>(v, static_cast<engine::Object*>(v.get())));
  }
  static const char* Expected() { return T::kClassName.data(); }
};

template <class T>
struct Value<std::shared_ptr<T>, std::enable_if_t<detail::kPlainClass<T>>> {
  static PlainBox* BoxAt(lua_State* L, int i) {
    auto* b = ToBoxOf<PlainBox>(L, i, BoxKind::Plain);
    return b && b->cls == &T::StaticClass() ? b : nullptr;
  }
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || BoxAt(L, i); }
  static std::shared_ptr<T> Get(lua_State* L, int i) {
    PlainBox* b = BoxAt(L, i);
    return b ? std::shared_ptr<T>(b->owner, static_cast<T*>(b->object)) : nullptr;
  }
  static void Push(lua_State* L, const std::shared_ptr<T>& v) {
    if (!v) lua_pushnil(L);
    else PushPlain(L, v, v.get(), T::StaticClass());
  }
  static const char* Expected() { return T::kClassName.data(); }
};
// A plain class returned by value is moved into shared ownership; a parameter by value is a copy.
template <class T>
struct Value<T, std::enable_if_t<detail::kPlainClass<T> && std::is_class_v<T>>> {
  static bool Is(lua_State* L, int i) { return Value<std::shared_ptr<T>>::BoxAt(L, i) != nullptr; }
  static T Get(lua_State* L, int i) { return *static_cast<T*>(Value<std::shared_ptr<T>>::BoxAt(L, i)->object); }
  static void Push(lua_State* L, T v) { Value<std::shared_ptr<T>>::Push(L, std::make_shared<T>(std::move(v))); }
  static const char* Expected() { return T::kClassName.data(); }
};

// The class a script names: its type table (GameObject) or its name ("GameObject").
template <>
struct Value<const engine::ClassInfo*> {
  static bool Is(lua_State* L, int i) { return ClassFromValue(L, i) != nullptr; }
  static const engine::ClassInfo* Get(lua_State* L, int i) { return ClassFromValue(L, i); }
  static const char* Expected() { return "class"; }
};

// ---------------------------------------------------------------------------------------------------
// Frame tasks
// ---------------------------------------------------------------------------------------------------
template <>
struct Value<engine::TaskHandle> {
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || ToBoxOf<TaskBox>(L, i, BoxKind::Task); }
  static engine::TaskHandle Get(lua_State* L, int i) {
    auto* b = ToBoxOf<TaskBox>(L, i, BoxKind::Task);
    return b ? b->task : engine::TaskHandle{};
  }
  static void Push(lua_State* L, engine::TaskHandle v) { PushTask(L, std::move(v)); }
  static const char* Expected() { return "FrameTask"; }
};
// A task returned to Lua is started on the script coroutine host (methods of components start it on
// their own component instead, see bind/Class.h).
template <>
struct Value<engine::FrameTask> {
  static void Push(lua_State* L, engine::FrameTask v) { PushTask(L, Ctx(L).StartOnHost(std::move(v))); }
};

// ---------------------------------------------------------------------------------------------------
// Optional values, lists and maps (copies both ways)
// ---------------------------------------------------------------------------------------------------
template <class T>
struct Value<std::optional<T>> {
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || Value<T>::Is(L, i); }
  static std::optional<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return Value<T>::Get(L, i);
  }
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v) Value<T>::Push(L, *v);
    else lua_pushnil(L);
  }
  static const char* Expected() { return Value<T>::Expected(); }
};

// One of several kinds: the first alternative the Lua value fits; results push what they hold.
template <class... T>
struct Value<std::variant<T...>> {
  static bool Is(lua_State* L, int i) { return (Value<T>::Is(L, i) || ...); }
  static std::variant<T...> Get(lua_State* L, int i) {
    std::variant<T...> out;
    (void)((Value<T>::Is(L, i) ? (out = Value<T>::Get(L, i), true) : false) || ...);
    return out;
  }
  static void Push(lua_State* L, const std::variant<T...>& v) {
    std::visit([L](const auto& x) { Value<std::decay_t<decltype(x)>>::Push(L, x); }, v);
  }
  static const char* Expected() { return "one of several kinds"; }
};

template <class T>
struct Value<std::vector<T>, std::enable_if_t<!std::is_same_v<T, uint8_t>>> {
  using E = Value<T>;
  static bool Is(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TTABLE) return false;
    int n = static_cast<int>(lua_objlen(L, i));
    for (int k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      bool ok = E::Is(L, -1);
      lua_pop(L, 1);
      if (!ok) return false;
    }
    return true;
  }
  static std::vector<T> Get(lua_State* L, int i) {
    std::vector<T> out;
    int n = static_cast<int>(lua_objlen(L, i));
    out.reserve(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      out.push_back(E::Get(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    int k = 1;
    for (const T& e : v) {
      E::Push(L, e);
      lua_rawseti(L, -2, k++);
    }
  }
  static const char* Expected() { return "table (list)"; }
};

namespace detail {
template <class M>
struct MapValue {
  using K = Value<typename M::key_type>;
  using V = Value<typename M::mapped_type>;
  static bool Is(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TTABLE) return false;
    int t = i < 0 ? lua_gettop(L) + i + 1 : i;
    lua_pushnil(L);
    while (lua_next(L, t)) {
      if (!K::Is(L, -2) || !V::Is(L, -1)) {
        lua_pop(L, 2);
        return false;
      }
      lua_pop(L, 1);
    }
    return true;
  }
  static M Get(lua_State* L, int i) {
    M out;
    int t = i < 0 ? lua_gettop(L) + i + 1 : i;
    lua_pushnil(L);
    while (lua_next(L, t)) {
      lua_pushvalue(L, -2);  // lua_tolstring on the key itself would confuse lua_next
      out.emplace(K::Get(L, -1), V::Get(L, -2));
      lua_pop(L, 2);
    }
    return out;
  }
  static void Push(lua_State* L, const M& m) {
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (const auto& [k, v] : m) {
      K::Push(L, k);
      V::Push(L, v);
      lua_rawset(L, -3);
    }
  }
  static const char* Expected() { return "table (map)"; }
};
}  // namespace detail
template <class K, class V, class C, class A>
struct Value<std::map<K, V, C, A>> : detail::MapValue<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Value<std::unordered_map<K, V, H, E, A>> : detail::MapValue<std::unordered_map<K, V, H, E, A>> {};

// ---------------------------------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------------------------------
template <class P, class = void>
struct Param {
  using D = std::remove_cv_t<std::remove_reference_t<P>>;
  using V = Value<D>;
  static bool Is(lua_State* L, int i) { return V::Is(L, i); }
  static const char* Expected() { return V::Expected(); }
  Param(lua_State* L, int i) : value(V::Get(L, i)) {}
  P get() {
    if constexpr (std::is_rvalue_reference_v<P> || !std::is_reference_v<P>) return std::move(value);
    else return value;
  }
  D value;
};

// Changed in place: only a ByteArray will do.
template <>
struct Param<engine::Bytes&> {
  static bool Is(lua_State* L, int i) { return ToBoxOf<BytesBox>(L, i, BoxKind::Bytes) != nullptr; }
  static const char* Expected() { return "ByteArray"; }
  Param(lua_State* L, int i) : value(&ToBoxOf<BytesBox>(L, i, BoxKind::Bytes)->bytes()) {}
  engine::Bytes& get() { return *value; }
  engine::Bytes* value;
};
// Read only: a ByteArray without a copy, or a string copied.
template <>
struct Param<const engine::Bytes&> {
  static bool Is(lua_State* L, int i) { return IsBytesLike(L, i); }
  static const char* Expected() { return "ByteArray or string"; }
  Param(lua_State* L, int i) {
    if (auto* b = ToBoxOf<BytesBox>(L, i, BoxKind::Bytes)) value = &b->bytes();
    else {
      copy = Value<engine::Bytes>::Get(L, i);
      value = &copy;
    }
  }
  const engine::Bytes& get() { return *value; }
  const engine::Bytes* value = nullptr;
  engine::Bytes copy;
};
// References to objects must not be nil or destroyed.
template <class P>
struct Param<P, std::enable_if_t<std::is_lvalue_reference_v<P> &&
                                 detail::kEngineObject<std::remove_cv_t<std::remove_reference_t<P>>>>> {
  using T = std::remove_cv_t<std::remove_reference_t<P>>;
  static bool Is(lua_State* L, int i) { return !lua_isnoneornil(L, i) && Value<T*>::Is(L, i) && Value<T*>::Get(L, i); }
  static const char* Expected() { return T::kClassName.data(); }
  Param(lua_State* L, int i) : value(Value<T*>::Get(L, i)) {}
  P get() { return *value; }
  T* value;
};
template <class P>
struct Param<P, std::enable_if_t<(std::is_lvalue_reference_v<P> || std::is_pointer_v<P>) &&
                                 detail::kPlainClass<std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<P>>>>>> {
  using T = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<P>>>;
  static bool Is(lua_State* L, int i) {
    if constexpr (std::is_pointer_v<P>) return Value<std::shared_ptr<T>>::Is(L, i);
    else return Value<std::shared_ptr<T>>::BoxAt(L, i) != nullptr;
  }
  static const char* Expected() { return T::kClassName.data(); }
  Param(lua_State* L, int i) {
    PlainBox* b = Value<std::shared_ptr<T>>::BoxAt(L, i);
    value = b ? static_cast<T*>(b->object) : nullptr;
  }
  P get() {
    if constexpr (std::is_pointer_v<P>) return value;
    else return *value;
  }
  T* value;
};
template <>
struct Param<const engine::ClassInfo&> {
  static bool Is(lua_State* L, int i) { return ClassFromValue(L, i) != nullptr; }
  static const char* Expected() { return "class"; }
  Param(lua_State* L, int i) : value(ClassFromValue(L, i)) {}
  const engine::ClassInfo& get() { return *value; }
  const engine::ClassInfo* value;
};

// Pushes a function result; references and pointers to const decay to their value forms.
template <class R>
void PushResult(lua_State* L, R&& r) {
  using D = std::remove_cv_t<std::remove_reference_t<R>>;
  if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) Value<const char*>::Push(L, r);
  else if constexpr (std::is_pointer_v<D>) Value<std::add_pointer_t<std::remove_cv_t<std::remove_pointer_t<D>>>>::Push(L, r);
  else Value<D>::Push(L, std::forward<R>(r));
}

}  // namespace bind

#include "bind/Callback.h"
