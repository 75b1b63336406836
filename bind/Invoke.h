// Calling C++ functions from Lua: signature traits, the two-phase argument check (all arguments are
// checked before any is converted, so a bad argument raises before C++ objects exist), and the
// exception barrier (a C++ exception becomes a Lua error raised after the catch block has ended).
// Internal to the binding layer.
#pragma once

#include <exception>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bind/Value.h"

namespace bind::detail {

template <class F>
struct Sig;
template <class R, class... P>
struct Sig<R (*)(P...)> {
  using Ret = R;
  using Class = void;
  using Params = std::tuple<P...>;
  static constexpr bool kMember = false;
  static constexpr int kArity = sizeof...(P);
};
template <class R, class... P>
struct Sig<R (*)(P...) noexcept> : Sig<R (*)(P...)> {};
template <class R, class C, class... P>
struct Sig<R (C::*)(P...)> : Sig<R (*)(P...)> {
  using Class = C;
  static constexpr bool kMember = true;
};
template <class R, class C, class... P>
struct Sig<R (C::*)(P...) const> : Sig<R (C::*)(P...)> {};
template <class R, class C, class... P>
struct Sig<R (C::*)(P...) noexcept> : Sig<R (C::*)(P...)> {};
template <class R, class C, class... P>
struct Sig<R (C::*)(P...) const noexcept> : Sig<R (C::*)(P...)> {};

template <auto F>
inline constexpr bool kRawLua = std::is_same_v<decltype(F), int (*)(lua_State*)>;

// A number parameter whose check may follow its conversion (see Value::kFused).
template <class P, class D = std::remove_cv_t<std::remove_reference_t<P>>>
struct FusedParam
    : std::bool_constant<(std::is_integral_v<D> && !std::is_same_v<D, bool> && sizeof(D) <= 4) ||
                         std::is_floating_point_v<D> || std::is_enum_v<D>> {};

// When every parameter's storage is trivially destructible, number parameters are converted first
// and checked after (nothing needs destruction if that check raises): one API call per number.
template <class... P>
inline constexpr bool kFusedCall = (std::is_trivially_destructible_v<Param<P>> && ...);

// 0 when every parameter fits, else the stack index of the first that does not. `skipFused` leaves
// the fused number parameters to the check after conversion.
template <class... P, size_t... I>
int FirstBadArg([[maybe_unused]] lua_State* L, [[maybe_unused]] int base, std::index_sequence<I...>,
                [[maybe_unused]] bool skipFused = false) {
  int bad = 0;
  ((bad == 0 && !(skipFused && FusedParam<P>::value) && !Param<P>::Is(L, base + static_cast<int>(I))
        ? (bad = base + static_cast<int>(I))
        : 0),
   ...);
  return bad;
}
template <class... P>
int FirstBadArg(lua_State* L, int base, std::tuple<P...>*, bool skipFused = false) {
  return FirstBadArg<P...>(L, base, std::index_sequence_for<P...>{}, skipFused);
}
template <class... P>
constexpr bool IsFusedCall(std::tuple<P...>*) {
  return kFusedCall<P...>;
}
template <class... P>
const char* ExpectedAt(int index, std::tuple<P...>*) {
  const char* names[] = {Param<P>::Expected()..., ""};
  return names[index];
}

template <class P>
bool FusedValueBad(lua_State* L, int i, Param<P>& p) {
  if constexpr (FusedParam<P>::value) return p.value == decltype(p.value){} && !lua_isnumber(L, i);
  else return false;
}

// Converts the arguments, calls `f` and pushes its result; returns the number of results.
template <class R, class... P, class F, size_t... I>
int CallConverted([[maybe_unused]] lua_State* L, [[maybe_unused]] int base, [[maybe_unused]] int level, F&& f,
                  std::index_sequence<I...>) {
  std::tuple<Param<P>...> params{Param<P>(L, base + static_cast<int>(I))...};
  if constexpr (kFusedCall<P...>) {
    int bad = 0;
    ((bad == 0 && FusedValueBad<P>(L, base + static_cast<int>(I), std::get<I>(params)) ? (bad = base + static_cast<int>(I)) : 0),
     ...);
    if (bad) RaiseBadArg(L, level, bad, bad - base + 1, ExpectedAt(bad - base, static_cast<std::tuple<P...>*>(nullptr)));
  }
  if constexpr (std::is_void_v<R>) {
    f(std::get<I>(params).get()...);
    return 0;
  } else {
    PushResult(L, f(std::get<I>(params).get()...));
    return 1;
  }
}
template <class R, class... P, class F>
int CallConverted(lua_State* L, int base, int level, F&& f, std::tuple<P...>*) {
  return CallConverted<R, P...>(L, base, level, std::forward<F>(f), std::index_sequence_for<P...>{});
}

// Runs `body`; a C++ exception becomes a Lua error with the host's message.
template <class F>
int Guarded(lua_State* L, int level, F&& body) {
  {
    try {
      return body();
    } catch (const std::bad_alloc&) {
      lua_pushfstring(L, "not enough memory for %s", MemberName(L));
    } catch (const std::exception& e) {
      lua_pushstring(L, e.what());
    }
  }
  RaiseHostError(L, level);
}

// Checks and calls a function whose Lua arguments start at `base`.
template <class S, class F>
int Invoke(lua_State* L, int base, int level, F&& f) {
  using Params = typename S::Params;
  constexpr bool kFused = IsFusedCall(static_cast<Params*>(nullptr));
  if (int bad = FirstBadArg(L, base, static_cast<Params*>(nullptr), kFused))
    RaiseBadArg(L, level, bad, bad - base + 1, ExpectedAt(bad - base, static_cast<Params*>(nullptr)));
  return Guarded(L, level, [&] { return CallConverted<typename S::Ret>(L, base, level, f, static_cast<Params*>(nullptr)); });
}

}  // namespace bind::detail

namespace bind {
template <class R, class... A>
int FunctionHolder<R, A...>::Call(lua_State* L) {
  return detail::Invoke<detail::Sig<R (*)(A...)>>(L, 1, 1, [this](auto&&... a) -> decltype(auto) {
    return fn(std::forward<decltype(a)>(a)...);
  });
}
}  // namespace bind
