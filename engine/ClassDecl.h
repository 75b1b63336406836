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
//   field<&T::m>(name)                  a data member, read and written by name
//   property<&T::get, &T::set>(name)     accessor pair; pass nullptr as setter for read-only
//   method<&T::f>(name)                  an instance member function
//   function<&T::f>(name)                a static function, called on the class table
//   staticField<&T::s>(name)             a static variable
//   overloads<&T::f, &T::g>(name)        alternatives told apart by argument types
//   constructor<Args...>()               a public constructor for scripts
//
// Enumerations are declared apart with DeclareEnum (a table of named numbers).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class GameObject;
class Component;

// The runtime record of a declared class: its name, its base and, for components, a factory.
struct ClassInfo {
  std::string_view name;
  const ClassInfo* base = nullptr;
  int depth = 0;                                  // 0 for a root class
  Component* (*addComponent)(GameObject&) = nullptr;  // set for concrete components
  void (*describe)(class ClassDescriber&) = nullptr;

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
    return i;
  }();
  return info;
}

// Registry of classes by name, for creating components named in templates and for tools.
class ClassRegistry {
 public:
  template <class... T>
  static void Add() { (AddInfo(ClassOf<T>()), ...); }
  static void AddInfo(const ClassInfo& info);
  static const ClassInfo* Find(std::string_view name);
  static std::vector<const ClassInfo*> All();
};

// Lists the declared members of a class, for debugging output and tools.
class ClassDescriber {
 public:
  struct Member {
    std::string kind;  // field, property, readonly property, method, function, static field, overloads, constructor
    std::string name;
  };
  std::vector<Member> members;

  template <auto M> void field(std::string_view name) { add("field", name); }
  template <auto Get, auto Set> void property(std::string_view name) {
    add(std::is_same_v<decltype(Set), std::nullptr_t> ? "readonly property" : "property", name);
  }
  template <auto M> void method(std::string_view name) { add("method", name); }
  template <auto F> void function(std::string_view name) { add("function", name); }
  template <auto S> void staticField(std::string_view name) { add("static field", name); }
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
#define REDOUBT_CLASS(Name, BaseName)                                             \
 public:                                                                          \
  using Self = Name;                                                              \
  using Super = BaseName;                                                         \
  static constexpr std::string_view kClassName = #Name;                          \
  static const ::engine::ClassInfo& StaticClass() { return ::engine::ClassOf<Name>(); } \
  const ::engine::ClassInfo& GetClass() const override { return StaticClass(); } \
                                                                                  \
 private:

// The same for classes outside the object hierarchy (static toolboxes, value-like classes).
#define REDOUBT_PLAIN_CLASS(Name)                                                 \
 public:                                                                          \
  using Self = Name;                                                              \
  using Super = void;                                                             \
  static constexpr std::string_view kClassName = #Name;                          \
  static const ::engine::ClassInfo& StaticClass() { return ::engine::ClassOf<Name>(); } \
                                                                                  \
 private:
