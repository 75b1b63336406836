// One declaration per class.
//
// A class states its name and base with REDOUBT_CLASS and lists its script-visible members once, in a
// static member template `Declare(D& d)`. Every consumer of that list is a visitor `D` with the same
// member templates: the Lua binding turns each entry into a Lua function at compile time (the member
// pointer is a template argument, so a bound call is a direct call), object templates use it to set
// authored values by name, and ClassDescriber prints it for debugging.
//
//   class Transform : public Component {
//     REDOUBT_CLASS(Transform, Component)
//    public:
//     template <class D> static void Declare(D& d) {
//       d.template property<&Self::GetLocalPosition, &Self::SetLocalPosition>("localPosition");
//       d.template method<&Self::SetParent>("SetParent");
//     }
//   };
//
// The visitor interface (every visitor provides these; unused ones may be empty):
//   field<&T::m[, Access]>(name)        a data member, read and written by name (Access: ReadWrite,
//                                        ReadOnly or WriteOnly; a const member is read-only; Authored:
//                                        for templates only, never for scripts)
//   property<&T::get, &T::set[, Change]>(name)  accessor pair; nullptr as setter for read-only, as
//                                        getter for write-only; plain (static) functions make a static
//                                        property, which with engine::Announced scripts may keep as a
//                                        field (engine/StaticValue.h)
//   method<&T::f>(name)                  an instance member function
//   function<&T::f>(name)                a static function, called on the class table
//   staticField<&T::s[, Access]>(name)   a static variable (a static property to scripts)
//   overloads<&T::f, &T::g>(name)        alternatives told apart by argument types
//   constructor<Args...>()               a public constructor for scripts
//
// Enumerations are declared apart with DeclareEnum (a table of named numbers). A class that scripts
// must not see is declared with REDOUBT_HOST_CLASS / REDOUBT_HOST_PLAIN_CLASS instead. Every declared
// class is listed once in its folder's class list (engine/ClassList.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/StaticValue.h"
#include <vector>

namespace engine {

class Object;
class GameObject;
class Component;

// The runtime record of a declared class: its name, its base and, for components, a factory.
struct ClassInfo {
  std::string_view name;
  const ClassInfo* base = nullptr;
  int depth = 0;                                  // 0 for a root class
  Component* (*addComponent)(GameObject&) = nullptr;  // set for concrete components
  void (*describe)(class ClassDescriber&) = nullptr;
  bool scriptVisible = true;  // false for host-only classes (REDOUBT_HOST_CLASS): never exported to Lua
  bool object = false;        // derived from Object (scene objects, components, assets)

  bool IsA(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->base)
      if (c == &other) return true;
    return false;
  }
};

template <class T>
const ClassInfo& ClassOf();

namespace detail {
template <class T, class = void>
struct HasSuper : std::false_type {};
template <class T>
struct HasSuper<T, std::void_t<typename T::Super>> : std::bool_constant<!std::is_void_v<typename T::Super>> {};

Component* AddComponentTo(GameObject& go, Component* (*make)());  // defined with GameObject

template <class T>
const ClassInfo* BaseOf() {
  if constexpr (HasSuper<T>::value) return &ClassOf<typename T::Super>();
  else return nullptr;
}
}  // namespace detail

class ClassDescriber;

template <class T>
const ClassInfo& ClassOf() {
  static const ClassInfo info = [] {
    ClassInfo i;
    i.name = T::kClassName;
    i.base = detail::BaseOf<T>();
    i.depth = i.base ? i.base->depth + 1 : 0;
    if constexpr (std::is_base_of_v<Component, T> && !std::is_same_v<T, Component> && !std::is_abstract_v<T> &&
                  std::is_default_constructible_v<T>) {
      i.addComponent = [](GameObject& go) -> Component* {
        return detail::AddComponentTo(go, []() -> Component* { return new T(); });
      };
    }
    i.describe = [](ClassDescriber& d) { T::Declare(d); };
    i.scriptVisible = T::kScriptVisible;
    i.object = std::is_base_of_v<Object, T>;
    return i;
  }();
  return info;
}

// Registry of classes by name, for creating components named in templates and for tools.
// Filled from the installed class lists (engine/ClassList.h).
class ClassRegistry {
 public:
  static void AddInfo(const ClassInfo& info);
  static const ClassInfo* Find(std::string_view name);
  static std::vector<const ClassInfo*> All();
};

// How scripts may use a field: field<&T::m, WriteOnly>(name), staticField<&T::s, ReadOnly>(name).
// A const field is read-only whatever its tag. Authored: a value templates give (set in the editor)
// that scripts never see.
struct ReadWrite {};
struct ReadOnly {};
struct WriteOnly {};
struct Authored {};

namespace detail {
template <class M> struct FieldValue;
template <class C, class V> struct FieldValue<V C::*> { using type = V; };
template <class V> struct FieldValue<V*> { using type = V; };
}  // namespace detail
template <auto M, class Access>
constexpr bool kFieldReadable = !std::is_same_v<Access, WriteOnly>;
template <auto M, class Access>
constexpr bool kFieldWritable = !std::is_same_v<Access, ReadOnly> && !std::is_const_v<typename detail::FieldValue<decltype(M)>::type>;

template <class Access>
constexpr bool kFieldScripted = !std::is_same_v<Access, Authored>;

template <auto M, class Access>
constexpr const char* FieldKind(bool isStatic) {
  if (!kFieldScripted<Access>) return isStatic ? "static authored field" : "authored field";
  constexpr bool kRead = kFieldReadable<M, Access>, kWrite = kFieldWritable<M, Access>;
  if (isStatic) return kRead && kWrite ? "static field" : kRead ? "static readonly field" : "static writeonly field";
  return kRead && kWrite ? "field" : kRead ? "readonly field" : "writeonly field";
}

// A property is static when its accessors are plain functions; nullptr stands for a missing accessor.
template <auto Get, auto Set>
constexpr bool kStaticProperty = !std::is_member_function_pointer_v<decltype(Get)> && !std::is_member_function_pointer_v<decltype(Set)>;

// The kind names the describer, `redoubt classes` and the Lua surface test use.
template <auto Get, auto Set>
constexpr const char* PropertyKind() {
  constexpr bool kRead = !std::is_same_v<decltype(Get), std::nullptr_t>;
  constexpr bool kWrite = !std::is_same_v<decltype(Set), std::nullptr_t>;
  static_assert(kRead || kWrite, "a property needs a getter or a setter");
  if constexpr (kStaticProperty<Get, Set>) return kRead && kWrite ? "static property" : kRead ? "static readonly property" : "static writeonly property";
  else return kRead && kWrite ? "property" : kRead ? "readonly property" : "writeonly property";
}

// Lists the declared members of a class, for debugging output and tools.
class ClassDescriber {
 public:
  struct Member {
    std::string kind;  // see MemberKind
    std::string name;
  };
  std::vector<Member> members;

  template <auto M, class Access = ReadWrite> void field(std::string_view name) { add(FieldKind<M, Access>(false), name); }
  template <auto Get, auto Set, class Change = void> void property(std::string_view name) { add(PropertyKind<Get, Set>(), name); }
  template <auto M> void method(std::string_view name) { add("method", name); }
  template <auto F> void function(std::string_view name) { add("function", name); }
  template <auto S, class Access = ReadWrite> void staticField(std::string_view name) { add(FieldKind<S, Access>(true), name); }
  template <auto... F> void overloads(std::string_view name) { add("overloads", name); }
  template <class... Args> void constructor() { add("constructor", ""); }

  static std::vector<Member> Describe(const ClassInfo& info) {
    ClassDescriber d;
    if (info.describe) info.describe(d);
    return d.members;
  }

 private:
  void add(const char* kind, std::string_view name) { members.push_back({kind, std::string(name)}); }
};

// Enumerations seen by scripts as tables of named numbers.
struct EnumInfo {
  std::string_view name;
  std::vector<std::pair<std::string_view, int64_t>> values;
};

template <class E>
EnumInfo DeclareEnum(std::string_view name, std::initializer_list<std::pair<std::string_view, E>> values) {
  EnumInfo info{name, {}};
  for (auto& [n, v] : values) info.values.emplace_back(n, static_cast<int64_t>(v));
  return info;
}

}  // namespace engine

// Inside a class body: names the class and its declared base (void for none). Object-derived classes
// also get GetClass(), which answers with the dynamic class.
#define REDOUBT_CLASS_WITH(Name, BaseName, Visible)                               \
 public:                                                                          \
  using Self = Name;                                                              \
  using Super = BaseName;                                                         \
  static constexpr std::string_view kClassName = #Name;                          \
  static constexpr bool kScriptVisible = Visible;                                \
  static const ::engine::ClassInfo& StaticClass() { return ::engine::ClassOf<Name>(); } \
  const ::engine::ClassInfo& GetClass() const override { return StaticClass(); } \
                                                                                  \
 private:

// The same for classes outside the object hierarchy (static toolboxes, value-like classes).
#define REDOUBT_PLAIN_CLASS_WITH(Name, Visible) REDOUBT_PLAIN_CLASS_NAMED(Name, #Name, Visible)
#define REDOUBT_PLAIN_CLASS_NAMED(Name, Text, Visible)                            \
 public:                                                                          \
  using Self = Name;                                                              \
  using Super = void;                                                             \
  static constexpr std::string_view kClassName = Text;                           \
  static constexpr bool kScriptVisible = Visible;                                \
  static const ::engine::ClassInfo& StaticClass() { return ::engine::ClassOf<Name>(); } \
                                                                                  \
 private:

#define REDOUBT_CLASS(Name, BaseName) REDOUBT_CLASS_WITH(Name, BaseName, true)
#define REDOUBT_PLAIN_CLASS(Name) REDOUBT_PLAIN_CLASS_WITH(Name, true)
// Classes the host uses but scripts never see: registered and authored, never exported to Lua.
#define REDOUBT_HOST_CLASS(Name, BaseName) REDOUBT_CLASS_WITH(Name, BaseName, false)
#define REDOUBT_HOST_PLAIN_CLASS(Name) REDOUBT_PLAIN_CLASS_WITH(Name, false)
// A plain class nested in another whose scripts know it as "Outer.Name" (a field inside the outer
// class's table).
#define REDOUBT_NESTED_PLAIN_CLASS(Name, Outer) REDOUBT_PLAIN_CLASS_NAMED(Name, #Outer "." #Name, true)
#define REDOUBT_HOST_NESTED_PLAIN_CLASS(Name, Outer) REDOUBT_PLAIN_CLASS_NAMED(Name, #Outer "." #Name, false)
