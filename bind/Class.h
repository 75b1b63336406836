// Registration: the one class declaration (engine/ClassDecl.h) made into a Lua type.
//
//   bind::Export<GameObject, Transform, Packet>(L);   // a class list exports its classes like this
//   bind::ExportEnum(L, engine::DeclareEnum<KeyCode>("KeyCode", {...}));
//
// For a class T this makes the global type table `T` (static functions, static properties, every
// instance method as T.Method(obj, ...), the constructors as T(...)) and the metatable of its
// instances (methods, properties and fields by name). The base is exported first and its members are
// copied into T's lookup tables, so an inherited member costs what a declared one does. Each bound
// member is a C closure whose function is instantiated for the member pointer: the call is direct.
// Internal to the binding layer (pulls in the Lua C API); class lists (bind/ClassList.h) use it.
#pragma once

#include <string_view>
#include <type_traits>
#include <vector>

#include "bind/Invoke.h"
#include "bind/Value.h"
#include "engine/StaticValue.h"
#include "engine/Component.h"
#include "engine/GameObject.h"  // complete types for the members every component inherits
#include "engine/ObjectTemplate.h"  // and for Object.Instantiate, which every class inherits
#include "engine/Transform.h"

namespace bind {

namespace detail {

// The receiver of a method: a live object of T (or derived), or a plain T. Raises otherwise.
template <class T>
T* CheckSelf(lua_State* L, int level) {
  if constexpr (kEngineObject<T>) {
    ObjectBox* b = ToObjectBox(L, 1);
    if (b && IsA(b, T::StaticClass())) {
      if (engine::Object* o = b->ref.get()) return static_cast<T*>(o);
      RaiseDestroyed(L, level);
    }
  } else {
    BoxHeader* h = ToBox(L, 1);
    if (h && h->kind == BoxKind::Plain && h->cls == &T::StaticClass()) return static_cast<T*>(static_cast<PlainBox*>(h)->object);
  }
  RaiseBadSelf(L, level, T::StaticClass());
}

template <class S, class R>
struct WithRet : S {
  using Ret = R;
};

template <class T, auto M>
int MethodThunk(lua_State* L) {
  using S = Sig<decltype(M)>;
  T* self = CheckSelf<T>(L, 1);
  if constexpr (std::is_same_v<typename S::Ret, engine::FrameTask> && std::is_base_of_v<engine::Component, T>) {
    // A component's task runs on the component, so it stops when the component is disabled or destroyed.
    return Invoke<WithRet<S, engine::TaskHandle>>(L, 2, 1, [self](auto&&... a) {
      return self->StartTask((self->*M)(std::forward<decltype(a)>(a)...));
    });
  } else if constexpr (!kEngineObject<T> && std::is_same_v<typename S::Ret, engine::Bytes&> && S::kArity == 0) {
    // A plain object's own bytes: the ByteArray is those bytes (writes change the object), and it
    // keeps the object alive.
    auto* box = static_cast<PlainBox*>(ToBox(L, 1));
    return Guarded(L, 1, [&] {
      PushSharedBytes(L, std::shared_ptr<engine::Bytes>(box->owner, &(self->*M)()));
      return 1;
    });
  } else {
    return Invoke<S>(L, 2, 1, [self](auto&&... a) -> decltype(auto) { return (self->*M)(std::forward<decltype(a)>(a)...); });
  }
}

template <auto F>
int FunctionThunk(lua_State* L) {
  return Invoke<Sig<decltype(F)>>(L, 1, 1, [](auto&&... a) -> decltype(auto) { return F(std::forward<decltype(a)>(a)...); });
}

// Getters are tail-called by the type's index function, so the script is one level up (level 1);
// setters are not, so messages about them point two levels up.
template <class T, auto Get>
int GetterThunk(lua_State* L) {
  if constexpr (std::is_member_function_pointer_v<decltype(Get)>) {
    T* self = CheckSelf<T>(L, 1);
    return Guarded(L, 1, [&] { PushResult(L, (self->*Get)()); return 1; });
  } else {
    return Guarded(L, 1, [&] { PushResult(L, Get()); return 1; });
  }
}

template <class P>
void CheckValue(lua_State* L, int idx) {
  if (!Param<P>::Is(L, idx)) RaiseBadArg(L, 2, idx, 0, Param<P>::Expected());
}

template <class T, auto Set>
int SetterThunk(lua_State* L) {
  using P = std::tuple_element_t<0, typename Sig<decltype(Set)>::Params>;
  if constexpr (std::is_member_function_pointer_v<decltype(Set)>) {
    T* self = CheckSelf<T>(L, 2);
    CheckValue<P>(L, 2);
    return Guarded(L, 2, [&] { Param<P> v(L, 2); (self->*Set)(v.get()); return 0; });
  } else {
    CheckValue<P>(L, 1);
    return Guarded(L, 2, [&] { Param<P> v(L, 1); Set(v.get()); return 0; });
  }
}

template <class M>
struct FieldType;
template <class C, class V>
struct FieldType<V C::*> {
  using Type = V;
};

template <class T, auto M>
int FieldGetThunk(lua_State* L) {
  T* self = CheckSelf<T>(L, 1);
  return Guarded(L, 1, [&] { PushResult(L, self->*M); return 1; });
}
template <class T, auto M>
int FieldSetThunk(lua_State* L) {
  using V = typename FieldType<decltype(M)>::Type;
  T* self = CheckSelf<T>(L, 2);
  CheckValue<const V&>(L, 2);
  return Guarded(L, 2, [&] {
    Param<const V&> v(L, 2);
    self->*M = v.get();
    // A class that keeps copies of its fields elsewhere hears of every script write.
    if constexpr (requires { self->ScriptWroteField(); }) self->ScriptWroteField();
    return 0;
  });
}
// A static variable, or the value an engine::StaticValue holds.
template <class V>
struct StaticFieldValue {
  using Type = V;
};
template <class V>
struct StaticFieldValue<engine::StaticValue<V>> {
  using Type = V;
};
template <class V>
struct StaticFieldValue<const engine::StaticValue<V>> {
  using Type = const V;
};
template <auto S>
using StaticFieldType = typename StaticFieldValue<std::remove_pointer_t<decltype(S)>>::Type;

template <auto S>
int StaticFieldGetThunk(lua_State* L) {
  return Guarded(L, 1, [&] { PushResult(L, static_cast<const StaticFieldType<S>&>(*S)); return 1; });
}
template <auto S>
int StaticFieldSetThunk(lua_State* L) {
  using V = std::remove_const_t<StaticFieldType<S>>;
  CheckValue<const V&>(L, 1);
  return Guarded(L, 2, [&] { Param<const V&> v(L, 1); *S = v.get(); return 0; });
}

// Scripts may keep a static field's value when no change can pass them by: a constant, or a
// StaticValue, whose assignment announces itself.
template <auto S>
constexpr bool kKeptStaticField = std::is_const_v<std::remove_pointer_t<decltype(S)>> ||
                                  engine::kIsStaticValue<std::remove_cv_t<std::remove_pointer_t<decltype(S)>>>;

// Overloads: the first alternative whose arity and argument types fit.
template <class T, auto F>
bool OverloadFits(lua_State* L) {
  using S = Sig<decltype(F)>;
  int base = S::kMember ? 2 : 1;
  return lua_gettop(L) - base + 1 == S::kArity && FirstBadArg(L, base, static_cast<typename S::Params*>(nullptr)) == 0;
}
template <class T, auto F>
int OverloadCall(lua_State* L) {
  if constexpr (kRawLua<F>) return F(L);
  else if constexpr (Sig<decltype(F)>::kMember) return MethodThunk<T, F>(L);
  else return FunctionThunk<F>(L);
}
template <class T, auto... F>
int OverloadThunk(lua_State* L) {
  int results = -1;
  ((results < 0 && OverloadFits<T, F>(L) ? (results = OverloadCall<T, F>(L)) : 0), ...);
  if (results < 0) {
    bool member = (Sig<decltype(F)>::kMember || ...);
    if (member) CheckSelf<T>(L, 1);
    RaiseNoOverload(L, 1, member ? 2 : 1);
  }
  return results;
}

// Constructors: T(...) on the type table; engine objects through T::Create, plain classes shared.
struct Constructor {
  int arity;
  int (*bad)(lua_State*);   // first unfitting argument index, 0 if all fit
  int (*call)(lua_State*);
};
template <class T>
std::vector<Constructor>& ConstructorsOf() {
  static std::vector<Constructor> list;
  return list;
}
template <class T, class... A>
int Construct(lua_State* L) {
  using S = Sig<void (*)(A...)>;
  if constexpr (kEngineObject<T>) {
    // Scene objects come back as T*, assets as std::shared_ptr<T> (Lua then shares ownership).
    using R = decltype(T::Create(std::declval<A>()...));
    return Invoke<WithRet<S, R>>(L, 2, 1, [](auto&&... a) { return T::Create(std::forward<decltype(a)>(a)...); });
  } else {
    return Invoke<WithRet<S, std::shared_ptr<T>>>(L, 2, 1, [](auto&&... a) {
      return std::make_shared<T>(std::forward<decltype(a)>(a)...);
    });
  }
}
template <class T>
int ConstructThunk(lua_State* L) {
  const auto& list = ConstructorsOf<T>();
  if (list.size() == 1) return list[0].call(L);
  for (const Constructor& c : list)
    if (lua_gettop(L) - 1 == c.arity && c.bad(L) == 0) return c.call(L);
  RaiseNoOverload(L, 1, 2);
}

template <class T, class = void>
struct HasBase : std::false_type {};
template <class T>
struct HasBase<T, std::void_t<typename T::Super>> : std::bool_constant<!std::is_void_v<typename T::Super>> {};

// The untyped halves of registration (bind/Registry.cpp). BeginClass leaves the seven member tables on
// the stack: methods, getters, setters, statics (the type table), static getters, static setters and
// the static properties scripts may keep.
bool IsExported(lua_State* L, const engine::ClassInfo& info);
int BeginClass(lua_State* L, const engine::ClassInfo& info);  // returns the index of the first table
void EndClass(lua_State* L, const engine::ClassInfo& info, int first, lua_CFunction construct);
void PutMember(lua_State* L, int table, const engine::ClassInfo& info, std::string_view name, lua_CFunction f);
// Marks a static property as one scripts may keep: as a field of the type table when read-only, in the
// type's cache table when scripts may also write it.
void PutKept(lua_State* L, int table, std::string_view name, bool readOnly);

}  // namespace detail

// The visitor that T::Declare(d) fills; see engine/ClassDecl.h for the interface.
template <class T>
class ClassBinder {
 public:
  ClassBinder(lua_State* L, int first) : L_(L), methods_(first) {}

  template <auto M, class Access = engine::ReadWrite>
  void field(std::string_view name) {
    if constexpr (engine::kFieldScripted<Access>) {  // authored-only fields stay out of Lua
      if constexpr (engine::kFieldReadable<M, Access>) put(getters(), name, &detail::FieldGetThunk<T, M>);
      if constexpr (engine::kFieldWritable<M, Access>) put(setters(), name, &detail::FieldSetThunk<T, M>);
    }
  }
  template <auto Get, auto Set, class Change = engine::Unannounced>
  void property(std::string_view name) {
    constexpr bool kRead = !std::is_same_v<decltype(Get), std::nullptr_t>;
    constexpr bool kWrite = !std::is_same_v<decltype(Set), std::nullptr_t>;
    constexpr bool kStatic = engine::kStaticProperty<Get, Set>;
    static_assert(std::is_same_v<Change, engine::Unannounced> || (kStatic && kRead),
                  "only a readable static property can announce its changes");
    if constexpr (kRead) put(kStatic ? staticGetters() : getters(), name, &detail::GetterThunk<T, Get>);
    if constexpr (kWrite) put(kStatic ? staticSetters() : setters(), name, &detail::SetterThunk<T, Set>);
    if constexpr (std::is_same_v<Change, engine::Announced>) detail::PutKept(L_, staticKept(), name, !kWrite);
  }
  template <auto M>
  void method(std::string_view name) {
    lua_CFunction f;
    if constexpr (detail::kRawLua<M>) f = M;
    else f = &detail::MethodThunk<T, M>;
    put(methods(), name, f);
    put(statics(), name, f);  // T.Method(obj, ...) as well
  }
  template <auto F>
  void function(std::string_view name) {
    if constexpr (detail::kRawLua<F>) put(statics(), name, F);
    else put(statics(), name, &detail::FunctionThunk<F>);
  }
  template <auto S, class Access = engine::ReadWrite>
  void staticField(std::string_view name) {
    constexpr bool kRead = engine::kFieldReadable<S, Access>, kWrite = engine::kFieldWritable<S, Access>;
    if constexpr (kRead) put(staticGetters(), name, &detail::StaticFieldGetThunk<S>);
    if constexpr (kWrite) put(staticSetters(), name, &detail::StaticFieldSetThunk<S>);
    if constexpr (kRead && detail::kKeptStaticField<S>) detail::PutKept(L_, staticKept(), name, !kWrite);
  }
  template <auto... F>
  void overloads(std::string_view name) {
    lua_CFunction f = &detail::OverloadThunk<T, F...>;
    if constexpr ((detail::Sig<decltype(F)>::kMember || ...)) put(methods(), name, f);
    put(statics(), name, f);
  }
  template <class... A>
  void constructor() {
    using S = detail::Sig<void (*)(A...)>;
    detail::ConstructorsOf<T>().push_back(
        {static_cast<int>(sizeof...(A)),
         [](lua_State* L) { return detail::FirstBadArg(L, 2, static_cast<typename S::Params*>(nullptr)); },
         &detail::Construct<T, A...>});
  }

 private:
  int methods() const { return methods_; }
  int getters() const { return methods_ + 1; }
  int setters() const { return methods_ + 2; }
  int statics() const { return methods_ + 3; }
  int staticGetters() const { return methods_ + 4; }
  int staticSetters() const { return methods_ + 5; }
  int staticKept() const { return methods_ + 6; }
  void put(int table, std::string_view name, lua_CFunction f) { detail::PutMember(L_, table, T::StaticClass(), name, f); }

  lua_State* L_;
  int methods_;
};

// Exports one class (and, first, its bases). Exporting a class twice does nothing.
template <class T>
void ExportClass(lua_State* L) {
  const engine::ClassInfo& info = T::StaticClass();
  if (detail::IsExported(L, info)) return;
  if constexpr (detail::HasBase<T>::value) ExportClass<typename T::Super>(L);
  StackGuard guard(L);
  int first = detail::BeginClass(L, info);
  detail::ConstructorsOf<T>().clear();
  ClassBinder<T> binder(L, first);
  T::Declare(binder);
  detail::EndClass(L, info, first, detail::ConstructorsOf<T>().empty() ? nullptr : &detail::ConstructThunk<T>);
}

template <class... T>
void Export(lua_State* L) {
  (ExportClass<T>(L), ...);
}

// An enumeration as a global table of named numbers (a dotted name nests it in its class table).
void ExportEnum(lua_State* L, const engine::EnumInfo& info);

}  // namespace bind
