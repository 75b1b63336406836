// The value types scripts and templates see, each declared once: its name and its fields in order.
//
// Everything that converts a value type derives from this declaration: the Lua binding (a table
// with these fields, missing fields taking the C++ default; a type the binding's prelude gives no
// methods gets a plain constructor, equality and text form), authored values (a list of the field
// values in order, the last ones optional from `kAuthoredMin` on) and `redoubt classes`.
//
//   template <> struct ValueType<Vector2> {
//     static constexpr std::string_view kName = "Vector2";
//     static constexpr size_t kAuthoredMin = 2;                 // fewest numbers in an authored list
//     static constexpr ValueField<Vector2> kFields[] = {{"x", &Vector2::x}, {"y", &Vector2::y}};
//   };
//
// and the type's name in `AllValueTypes` below (the types every Lua state exports and `redoubt
// classes` lists; a test may declare and export one of its own). Optional members: `FromShortList(const float*, n)`
// for an authored list shorter than the fields that means something else than defaults (Euler
// angles), `kHexText` for colours also written as "#rrggbb(aa)".
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "engine/Math.h"

namespace engine {

template <class V>
struct ValueField {
  std::string_view name;
  float V::*member;
};

template <class V>
struct ValueType;  // specialised once per value type

template <>
struct ValueType<Vector2> {
  static constexpr std::string_view kName = "Vector2";
  static constexpr size_t kAuthoredMin = 2;
  static constexpr ValueField<Vector2> kFields[] = {{"x", &Vector2::x}, {"y", &Vector2::y}};
};

template <>
struct ValueType<Vector3> {
  static constexpr std::string_view kName = "Vector3";
  static constexpr size_t kAuthoredMin = 2;  // [x, y] is in the plane
  static constexpr ValueField<Vector3> kFields[] = {{"x", &Vector3::x}, {"y", &Vector3::y}, {"z", &Vector3::z}};
};

template <>
struct ValueType<Vector4> {
  static constexpr std::string_view kName = "Vector4";
  static constexpr size_t kAuthoredMin = 4;
  static constexpr ValueField<Vector4> kFields[] = {
      {"x", &Vector4::x}, {"y", &Vector4::y}, {"z", &Vector4::z}, {"w", &Vector4::w}};
};

template <>
struct ValueType<Quaternion> {
  static constexpr std::string_view kName = "Quaternion";
  static constexpr size_t kAuthoredMin = 3;
  static constexpr ValueField<Quaternion> kFields[] = {
      {"x", &Quaternion::x}, {"y", &Quaternion::y}, {"z", &Quaternion::z}, {"w", &Quaternion::w}};
  // Three numbers are Euler degrees.
  static Quaternion FromShortList(const float* f, size_t) { return Quaternion::Euler(f[0], f[1], f[2]); }
};

template <>
struct ValueType<Color> {
  static constexpr std::string_view kName = "Color";
  static constexpr size_t kAuthoredMin = 3;  // alpha 1 when left out
  static constexpr bool kHexText = true;
  static constexpr ValueField<Color> kFields[] = {{"r", &Color::r}, {"g", &Color::g}, {"b", &Color::b}, {"a", &Color::a}};
};

template <>
struct ValueType<Rect> {
  static constexpr std::string_view kName = "Rect";
  static constexpr size_t kAuthoredMin = 4;
  static constexpr ValueField<Rect> kFields[] = {
      {"x", &Rect::x}, {"y", &Rect::y}, {"width", &Rect::width}, {"height", &Rect::height}};
};

template <class... V>
struct ValueTypeList {
  static constexpr size_t kCount = sizeof...(V);
  // Calls f.template operator()<V>() for every type, in order.
  template <class F>
  static void ForEach(F&& f) {
    (f.template operator()<V>(), ...);
  }
  // The position of T in the list.
  template <class T>
  static constexpr size_t IndexOf() {
    size_t i = 0, found = kCount;
    ((std::is_same_v<T, V> ? (found = i, ++i) : ++i), ...);
    return found;
  }
};

// Every value type, in the order `redoubt classes` lists them.
using AllValueTypes = ValueTypeList<Vector2, Vector3, Vector4, Quaternion, Color, Rect>;

// A type with a ValueType declaration (those of AllValueTypes, and any a test or tool declares).
template <class V>
concept DeclaredValueType = requires {
  ValueType<V>::kName;
  ValueType<V>::kFields;
  ValueType<V>::kAuthoredMin;
};
template <class V>
inline constexpr bool kIsValueType = DeclaredValueType<V>;

template <class V>
concept HasShortList = requires(const float* f) { ValueType<V>::FromShortList(f, size_t{}); };
template <class V>
concept HasHexText = requires { ValueType<V>::kHexText; };

}  // namespace engine
