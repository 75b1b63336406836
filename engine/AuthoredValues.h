// Authored values: setting a declared class's fields and properties by name from JSON.
//
// Object templates and serialised assets carry the values authors gave to components and assets.
// They are applied through the class's one declaration (its `Declare`), with AuthoredSetter as the
// visitor: for every declared field and settable property whose name appears in the values, the value
// is converted to the member's C++ type and stored. Supported member types:
//
//   bool, integers (range-checked), reals, std::string, enums (as numbers)
//   value types (engine/ValueTypes.h): a list of their fields in declared order, e.g. Vector2 [x, y],
//   Vector3 [x, y(, z)], Rect [x, y, width, height]; Quaternion also Euler degrees [x, y, z], Color
//   also "#rrggbb(aa)"
//   std::vector<E> (array), std::map<std::string, E> (object)
//   plain declared classes (REDOUBT_PLAIN_CLASS with Declare) and shared_ptr to them (nested object)
//   Weak<T> / T* to objects of the same template: {"ref": "<id>"}
//   shared_ptr<T> to assets: {"asset": "<name>"}; null clears any reference
//
// Members are applied in declaration order, the class's own before its base's. A value for a name the
// class does not declare (or declares read-only), or one that does not convert, is an AuthoredError
// naming the place. The same pass without a target (nullptr) only checks, so a template is checked
// once when it is loaded and its instances cannot fail halfway.
//
// Classes that templates and serialised assets name are the Object-derived classes of the installed
// class lists (engine/ClassList.h). Installing belongs to start-up on the frame loop; lookups are safe
// from the loading workers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ClassDecl.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ValueTypes.h"
#include "engine/Weak.h"

namespace engine {

class AuthoredError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Finds assets that authored values name: the bundle being read (and its dependencies) or Resources.
using AssetLookup = std::function<std::shared_ptr<Object>(std::string_view name, const ClassInfo& type)>;

// What references resolve against while values are applied.
class AuthoredContext {
 public:
  virtual ~AuthoredContext() = default;
  // An object of the same template by id, of class `want` (or null while only checking); throws
  // AuthoredError when the id is unknown or of another class.
  virtual Object* ResolveObject(std::string_view id, const ClassInfo& want) = 0;
  // An asset by name; throws AuthoredError when it cannot be found.
  virtual std::shared_ptr<Object> ResolveAsset(std::string_view name, const ClassInfo& want) = 0;
};

// The context of an asset's own document: other assets through `lookup`; scene objects are refused.
class AssetLookupContext : public AuthoredContext {
 public:
  explicit AssetLookupContext(const AssetLookup& lookup) : lookup_(lookup) {}
  Object* ResolveObject(std::string_view id, const ClassInfo& want) override;
  std::shared_ptr<Object> ResolveAsset(std::string_view name, const ClassInfo& want) override;

 private:
  const AssetLookup& lookup_;
};

// A read-only view of one authored (JSON) value, with its place for error messages.
class AuthoredValue {
 public:
  AuthoredValue(const void* json, AuthoredContext* context, std::string_view key, const AuthoredValue* parent = nullptr,
                size_t index = SIZE_MAX)
      : json_(json), context_(context), parent_(parent), key_(key), index_(index) {}

  bool IsNull() const;
  bool IsObject() const;
  bool IsArray() const;
  bool AsBool() const;
  int64_t AsInteger() const;
  uint64_t AsUnsigned() const;
  double AsReal() const;
  std::string AsText() const;
  bool IsText() const;
  std::vector<float> AsFloats(size_t minCount, size_t maxCount) const;
  Color AsHexColor() const;  // "#rrggbb" or "#rrggbbaa"
  Color AsColor() const;     // that, or the list [r, g, b(, a)]
  size_t size() const;  // of an array
  AuthoredValue At(size_t index) const;
  std::optional<AuthoredValue> Member(std::string_view key) const;
  std::vector<std::string> Keys() const;  // of an object, in document order
  std::string RefId() const;              // {"ref": id}
  std::string AssetName() const;          // {"asset": name}
  AuthoredContext& context() const;
  std::string Path() const;
  [[noreturn]] void Fail(std::string_view problem) const;

 private:
  const void* json_;
  AuthoredContext* context_;
  const AuthoredValue* parent_;
  std::string_view key_;
  size_t index_;
};

namespace authored {

template <class T, class = void>
struct IsDeclaredPlain : std::false_type {};
template <class T>
struct IsDeclaredPlain<T, std::void_t<decltype(T::kClassName), decltype(&T::template Declare<ClassDescriber>)>>
    : std::bool_constant<!std::is_base_of_v<Object, T>> {};

template <class T> struct IsVector : std::false_type {};
template <class E, class A> struct IsVector<std::vector<E, A>> : std::true_type {};
template <class T> struct IsMap : std::false_type {};
template <class E, class C, class A> struct IsMap<std::map<std::string, E, C, A>> : std::true_type {};
template <class T> struct IsShared : std::false_type {};
template <class E> struct IsShared<std::shared_ptr<E>> : std::true_type { using type = E; };
template <class T> struct IsWeak : std::false_type {};
template <class E> struct IsWeak<Weak<E>> : std::true_type { using type = E; };

template <class V>
constexpr bool Authorable() {
  if constexpr (std::is_arithmetic_v<V> || std::is_enum_v<V> || std::is_same_v<V, std::string>) return true;
  else if constexpr (kIsValueType<V>) return true;
  else if constexpr (IsVector<V>::value) return Authorable<typename V::value_type>();
  else if constexpr (IsMap<V>::value) return Authorable<typename V::mapped_type>();
  else if constexpr (IsShared<V>::value)
    return std::is_base_of_v<Object, typename IsShared<V>::type> || IsDeclaredPlain<typename IsShared<V>::type>::value;
  else if constexpr (IsWeak<V>::value) return true;
  else if constexpr (std::is_pointer_v<V>) return std::is_base_of_v<Object, std::remove_pointer_t<V>>;
  else if constexpr (IsDeclaredPlain<V>::value) return std::is_default_constructible_v<V>;
  else return false;
}

template <class T>
void ApplyAll(T* target, const AuthoredValue& values);

// A value type from the list of its fields (defaults for the optional last ones).
template <class V>
void ReadValueType(const AuthoredValue& v, V& out) {
  using Decl = ValueType<V>;
  if constexpr (HasHexText<V>) {
    if (v.IsText()) {
      out = v.AsHexColor();
      return;
    }
  }
  constexpr size_t kCount = std::size(Decl::kFields);
  const std::vector<float> f = v.AsFloats(Decl::kAuthoredMin, kCount);
  if constexpr (HasShortList<V>) {
    if (f.size() < kCount) {
      out = Decl::FromShortList(f.data(), f.size());
      return;
    }
  }
  V value{};
  for (size_t i = 0; i < f.size(); ++i) value.*(Decl::kFields[i].member) = f[i];
  out = value;
}

template <class V>
void Read(const AuthoredValue& v, V& out) {
  if constexpr (std::is_same_v<V, bool>) {
    out = v.AsBool();
  } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
    int64_t i = v.AsInteger();
    if (!std::in_range<V>(i)) v.Fail("integer " + std::to_string(i) + " is out of range");
    out = static_cast<V>(i);
  } else if constexpr (std::is_integral_v<V>) {
    uint64_t u = v.AsUnsigned();
    if (!std::in_range<V>(u)) v.Fail("integer " + std::to_string(u) + " is out of range");
    out = static_cast<V>(u);
  } else if constexpr (std::is_floating_point_v<V>) {
    out = static_cast<V>(v.AsReal());
  } else if constexpr (std::is_enum_v<V>) {
    std::underlying_type_t<V> raw{};
    Read(v, raw);
    out = static_cast<V>(raw);
  } else if constexpr (std::is_same_v<V, std::string>) {
    out = v.AsText();
  } else if constexpr (kIsValueType<V>) {
    ReadValueType(v, out);
  } else if constexpr (IsVector<V>::value) {
    if (!v.IsArray()) v.Fail("expects a list");
    V list;
    size_t n = v.size();
    list.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      typename V::value_type element{};
      Read(v.At(i), element);
      list.push_back(std::move(element));
    }
    out = std::move(list);
  } else if constexpr (IsMap<V>::value) {
    if (!v.IsObject()) v.Fail("expects an object");
    V map;
    for (const std::string& key : v.Keys()) Read(*v.Member(key), map[key]);
    out = std::move(map);
  } else if constexpr (IsShared<V>::value) {
    using E = typename IsShared<V>::type;
    if (v.IsNull()) {
      out = nullptr;
    } else if constexpr (std::is_base_of_v<Object, E>) {
      std::string name = v.AssetName();
      auto asset = v.context().ResolveAsset(name, ClassOf<E>());
      auto typed = std::dynamic_pointer_cast<E>(asset);
      if (!typed) v.Fail("asset '" + name + "' is not a " + std::string(E::kClassName));
      out = std::move(typed);
    } else {
      auto nested = std::make_shared<E>();
      ApplyAll(nested.get(), v);
      out = std::move(nested);
    }
  } else if constexpr (IsWeak<V>::value || std::is_pointer_v<V>) {
    using E = std::conditional_t<std::is_pointer_v<V>, std::remove_pointer_t<V>, typename IsWeak<V>::type>;
    if (v.IsNull()) {
      out = nullptr;
    } else {
      Object* object = v.context().ResolveObject(v.RefId(), ClassOf<E>());
      out = static_cast<E*>(object);  // the context checked the class
    }
  } else if constexpr (IsDeclaredPlain<V>::value) {
    ApplyAll(&out, v);
  } else {
    static_assert(!sizeof(V*), "not an authorable type");
  }
}

// What a setter's value is authored as: its argument, a string for a setter that takes a view of text.
template <class A> using AuthoredArg = std::conditional_t<std::is_same_v<std::decay_t<A>, std::string_view>, std::string, std::decay_t<A>>;
template <class F> struct SetterArg;
template <class R, class C, class A> struct SetterArg<R (C::*)(A)> { using type = AuthoredArg<A>; };
template <class R, class C, class A> struct SetterArg<R (C::*)(A) noexcept> { using type = AuthoredArg<A>; };
template <class F> struct FieldType;
template <class C, class V> struct FieldType<V C::*> { using type = V; };

// The visitor for Declare: applies (or, with a null target, checks) the values of one class.
template <class T>
class AuthoredSetter {
 public:
  AuthoredSetter(T* target, const AuthoredValue& values, std::vector<std::string_view>& used)
      : target_(target), values_(values), used_(used) {}

  template <auto M, class Access = ReadWrite>
  void field(std::string_view name) {
    using V = typename FieldType<decltype(M)>::type;
    if constexpr (!kFieldWritable<M, Access>) return;
    auto v = values_.Member(name);
    if (!v) return;
    used_.push_back(name);
    if constexpr (kFieldWritable<M, Access> && Authorable<V>()) {
      if (target_) {
        Read(*v, target_->*M);
      } else {
        V scratch{};
        Read(*v, scratch);
      }
    } else {
      v->Fail("this member cannot be authored");
    }
  }

  template <auto Get, auto Set, class Change = void>
  void property(std::string_view name) {
    if constexpr (std::is_member_function_pointer_v<decltype(Set)>) {
      using V = typename SetterArg<decltype(Set)>::type;
      auto v = values_.Member(name);
      if (!v) return;
      used_.push_back(name);
      if constexpr (Authorable<V>()) {
        V value{};
        Read(*v, value);
        if (target_) (target_->*Set)(std::move(value));
      } else {
        v->Fail("this member cannot be authored");
      }
    }
  }

  template <auto M> void method(std::string_view) {}
  template <auto F> void function(std::string_view) {}
  template <auto S, class Access = ReadWrite> void staticField(std::string_view) {}
  template <auto... F> void overloads(std::string_view) {}
  template <class... Args> void constructor() {}

 private:
  T* target_;
  const AuthoredValue& values_;
  std::vector<std::string_view>& used_;
};

template <class T>
void ApplyMembers(T* target, const AuthoredValue& values, std::vector<std::string_view>& used) {
  AuthoredSetter<T> setter(target, values, used);
  T::Declare(setter);
  if constexpr (detail::HasSuper<T>::value) ApplyMembers<typename T::Super>(target, values, used);
}

void RejectUnknown(const AuthoredValue& values, const std::vector<std::string_view>& used, std::string_view className);

// Applies every value of the object `values` to `target` (checks only when `target` is null).
template <class T>
void ApplyAll(T* target, const AuthoredValue& values) {
  if (!values.IsObject()) values.Fail("expects an object of values");
  std::vector<std::string_view> used;
  ApplyMembers<T>(target, values, used);
  RejectUnknown(values, used, T::kClassName);
}

}  // namespace authored

// Builds the JSON of authored values; the write side of a declaration (SerializedAsset::ToJson).
class AuthoredWriter {
 public:
  // How references are written: by default assets by name and scene objects not at all. Copying a
  // live object tree writes both as keys of its own.
  class References {
   public:
    virtual ~References() = default;
    virtual void WriteObject(AuthoredWriter& w, const Object& object) = 0;
    virtual void WriteAsset(AuthoredWriter& w, const std::shared_ptr<Object>& asset) = 0;
  };

  AuthoredWriter();
  explicit AuthoredWriter(References* references);
  ~AuthoredWriter();
  References* references() const { return references_; }
  void Null();
  void Bool(bool v);
  void Integer(int64_t v);
  void Unsigned(uint64_t v);
  void Real(double v);
  void Text(std::string_view v);
  void AssetRef(std::string_view name);
  void BeginArray();
  void BeginObject();
  void Key(std::string_view key);
  void End();
  std::string Dump() const;
  // Internal: the document built so far (an nlohmann::ordered_json).
  const void* document() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  References* references_ = nullptr;
};

namespace authored {

template <class T>
void WriteAll(AuthoredWriter& w, const T& source);

template <class V>
void Write(AuthoredWriter& w, const V& v) {
  if constexpr (std::is_same_v<V, bool>) w.Bool(v);
  else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) w.Integer(v);
  else if constexpr (std::is_integral_v<V>) w.Unsigned(v);
  else if constexpr (std::is_floating_point_v<V>) w.Real(static_cast<double>(v));
  else if constexpr (std::is_enum_v<V>) Write(w, static_cast<std::underlying_type_t<V>>(v));
  else if constexpr (std::is_same_v<V, std::string>) w.Text(v);
  else if constexpr (kIsValueType<V>) {
    w.BeginArray();
    for (const auto& field : ValueType<V>::kFields) w.Real(v.*(field.member));
    w.End();
  } else if constexpr (IsVector<V>::value) {
    w.BeginArray();
    for (const auto& e : v) Write(w, e);
    w.End();
  } else if constexpr (IsMap<V>::value) {
    w.BeginObject();
    for (const auto& [key, e] : v) {
      w.Key(key);
      Write(w, e);
    }
    w.End();
  } else if constexpr (IsShared<V>::value) {
    using E = typename IsShared<V>::type;
    if (!v) w.Null();
    else if constexpr (std::is_base_of_v<Object, E>) {
      if (w.references()) w.references()->WriteAsset(w, v);
      else w.AssetRef(v->name());
    }
    else WriteAll(w, *v);
  } else if constexpr (IsWeak<V>::value || std::is_pointer_v<V>) {
    if (!v) w.Null();
    else if (w.references()) w.references()->WriteObject(w, *v);
    else throw AuthoredError("references to scene objects cannot be written into an asset");
  } else if constexpr (IsDeclaredPlain<V>::value) {
    WriteAll(w, v);
  }
}

template <class T>
class AuthoredGetter {
 public:
  AuthoredGetter(const T& source, AuthoredWriter& writer) : source_(source), writer_(writer) {}
  template <auto M, class Access = ReadWrite>
  void field(std::string_view name) {
    using V = std::remove_const_t<typename FieldType<decltype(M)>::type>;
    if constexpr (kFieldWritable<M, Access> && Authorable<V>()) {
      writer_.Key(name);
      Write(writer_, source_.*M);
    }
  }
  template <auto Get, auto Set, class Change = void>
  void property(std::string_view name) {
    if constexpr (std::is_member_function_pointer_v<decltype(Set)> && std::is_member_function_pointer_v<decltype(Get)>) {
      using V = typename SetterArg<decltype(Set)>::type;
      using Got = decltype((std::declval<T&>().*Get)());
      // Written only when what the getter gives is what the setter takes.
      if constexpr (Authorable<V>() && std::is_convertible_v<Got, V>) {
        writer_.Key(name);
        V value = (const_cast<T&>(source_).*Get)();  // getters need not be const
        Write(writer_, value);
      }
    }
  }
  template <auto M> void method(std::string_view) {}
  template <auto F> void function(std::string_view) {}
  template <auto S, class Access = ReadWrite> void staticField(std::string_view) {}
  template <auto... F> void overloads(std::string_view) {}
  template <class... Args> void constructor() {}

 private:
  const T& source_;
  AuthoredWriter& writer_;
};

template <class T>
void WriteMembers(AuthoredWriter& w, const T& source) {
  AuthoredGetter<T> getter(source, w);
  T::Declare(getter);
  if constexpr (detail::HasSuper<T>::value) WriteMembers<typename T::Super>(w, source);
}

template <class T>
void WriteAll(AuthoredWriter& w, const T& source) {
  w.BeginObject();
  WriteMembers(w, source);
  w.End();
}

}  // namespace authored

// The type-erased record of a class that authored values may name.
struct AuthoredClass {
  const ClassInfo* info = nullptr;
  void (*apply)(Object* target, const AuthoredValue& values) = nullptr;  // null target: check only
  std::shared_ptr<Object> (*create)() = nullptr;  // set for assets (objects that are not scene objects)
  void (*write)(const Object& source, AuthoredWriter& writer) = nullptr;
};

// Filled from the installed class lists (engine/ClassList.h).
class AuthoredClasses {
 public:
  // The record of T, made once per class.
  template <class T>
  static const AuthoredClass& RecordOf() {
    static const AuthoredClass record = [] {
      AuthoredClass r;
      r.info = &ClassOf<T>();
      r.apply = [](Object* target, const AuthoredValue& values) {
        authored::ApplyAll<T>(static_cast<T*>(target), values);
      };
      r.write = [](const Object& source, AuthoredWriter& writer) {
        authored::WriteAll(writer, static_cast<const T&>(source));
      };
      if constexpr (!std::is_base_of_v<Component, T> && !std::is_base_of_v<GameObject, T> &&
                    std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        r.create = []() -> std::shared_ptr<Object> { return std::make_shared<T>(); };
      return r;
    }();
    return record;
  }
  static void AddRecord(const AuthoredClass& record);
  static const AuthoredClass* Find(std::string_view name);
  static const AuthoredClass* Find(const ClassInfo& info);
};

}  // namespace engine
