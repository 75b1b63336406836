// Lua functions as C++ callbacks (std::function parameters, fields and properties), and C++ callables
// handed to Lua. Internal to the binding layer.
//
// Reference rules: a Lua function passed to the host is held by one registry reference, owned by a
// LuaFunction that the std::function shares. The reference is released when the last copy of the
// std::function goes, or all at once when the state closes (lua_close drops the registry). A callback
// called after its state closed does nothing and returns a default value. Callbacks run on the frame
// loop only; they always run on the main Lua thread, so a finished coroutine cannot take them down.
#pragma once

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bind/Lua.h"
#include "bind/Value.h"

namespace bind {

class LuaFunction {
 public:
  // Takes a reference to the function at `idx`.
  LuaFunction(lua_State* L, int idx);
  ~LuaFunction();
  LuaFunction(const LuaFunction&) = delete;
  LuaFunction& operator=(const LuaFunction&) = delete;

  // Pushes the function on the main thread and returns that thread, or null once the state is closed.
  lua_State* PushFunction() const;
  // Pushes the function onto `L` (which must belong to the same state).
  void PushTo(lua_State* L) const;
  const std::shared_ptr<Context>& context() const { return context_; }
  bool alive() const { return !context_->closed; }

 private:
  std::shared_ptr<Context> context_;
  int ref_;
};

// The callable a Lua function becomes; a named type so that pushing it back gives the same function.
template <class R, class... A>
struct LuaCall {
  std::shared_ptr<LuaFunction> function;
  R operator()(A... args) const;
};

template <class R, class... A>
struct Value<std::function<R(A...)>> {
  using Fn = std::function<R(A...)>;
  static bool Is(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TFUNCTION || t == LUA_TNIL || t == LUA_TNONE;
  }
  static Fn Get(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TFUNCTION) return {};
    return LuaCall<R, A...>{std::make_shared<LuaFunction>(L, i)};
  }
  static void Push(lua_State* L, const Fn& fn);
  static const char* Expected() { return "function"; }
};

// Any Lua value kept by the host (tables scripts cache on host objects): held by one registry
// reference, released with the last copy or when the state closes; nil is the empty value.
struct LuaValue {
  std::shared_ptr<LuaFunction> ref;
  explicit operator bool() const { return ref != nullptr; }
};

template <>
struct Value<LuaValue> {
  static bool Is(lua_State*, int) { return true; }
  static LuaValue Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return {};
    return {std::make_shared<LuaFunction>(L, i)};
  }
  static void Push(lua_State* L, const LuaValue& v) {
    if (v.ref && v.ref->alive()) v.ref->PushTo(L);
    else lua_pushnil(L);
  }
  static const char* Expected() { return "any value"; }
};

// A host callable pushed to Lua: a full userdata holding the std::function, called through a closure.
struct FunctionHolderBase {
  virtual ~FunctionHolderBase() = default;
  virtual int Call(lua_State* L) = 0;
};
void PushFunctionHolder(lua_State* L, std::unique_ptr<FunctionHolderBase> holder);

// ---------------------------------------------------------------------------------------------------
// Implementation
// ---------------------------------------------------------------------------------------------------
template <class R, class... A>
R LuaCall<R, A...>::operator()(A... args) const {
  std::shared_ptr<LuaFunction> fn = function;  // the callback may be replaced while it runs
  lua_State* L = fn ? fn->PushFunction() : nullptr;
  if (!L) {
    if constexpr (std::is_void_v<R>) return;
    else return R{};
  }
  std::shared_ptr<Context> keep = fn->context();
  EntryGuard entry(*keep);
  (PushResult(L, args), ...);
  if constexpr (std::is_void_v<R>) {
    ProtectedCall(L, static_cast<int>(sizeof...(A)), 0);
  } else {
    using D = std::remove_cv_t<std::remove_reference_t<R>>;
    D out{};
    if (ProtectedCall(L, static_cast<int>(sizeof...(A)), 1)) {
      if (Value<D>::Is(L, -1)) out = Value<D>::Get(L, -1);
      lua_pop(L, 1);
    }
    return out;
  }
}

template <class R, class... A>
struct FunctionHolder final : FunctionHolderBase {
  explicit FunctionHolder(std::function<R(A...)> f) : fn(std::move(f)) {}
  std::function<R(A...)> fn;
  int Call(lua_State* L) override;
};

template <class R, class... A>
void Value<std::function<R(A...)>>::Push(lua_State* L, const Fn& fn) {
  if (!fn) {
    lua_pushnil(L);
  } else if (auto* call = fn.template target<LuaCall<R, A...>>(); call && call->function && call->function->alive()) {
    call->function->PushTo(L);
  } else {
    PushFunctionHolder(L, std::make_unique<FunctionHolder<R, A...>>(fn));
  }
}

}  // namespace bind

#include "bind/Invoke.h"
