// Calls from Lua into the host through the binding layer, against hand-written lua_CFunctions on the
// raw C API doing the same work (with luaL_checkudata and the same weak-reference check where an
// object is involved). Every figure is per call: each iteration runs a Lua loop of kCalls calls.
// /jit:1 runs with the JIT compiler on, /jit:0 with it off (the interpreter, as -joff); /cdata:1 keeps
// engine objects as FFI cdata (the default, == nil when destroyed), /cdata:0 as userdata.
//
//   StaticCall     BenchMath.BitXOR(i, 7)                  vs Raw.BitXOR(i, 7)
//   MethodCall     c:Add(1)                                vs raw:Add(1)
//   PropertyRead   c.value                                 vs rawp.value (an __index C function)
//   PropertyWrite  c.value = i                             vs rawp.value = i (a __newindex C function)
//   Inherited      leaf:Inherited() through three bases    vs leaf:Direct() declared on the leaf
//   StaticProperty BenchMath.limit (read-only, kept)       vs plain.scale (a field of a plain table)
//   StaticPropertyWritable  BenchMath.scale (read-write, kept: a StaticValue)   vs plain.scale
//   StaticPropertyAsked     BenchMath.level (a plain static variable: the host is asked every read)
//   StaticPropertyOfFrame   Time.deltaTime (kept, dropped at every frame's start as the time moves on)
//   PushObject     c:Me() (Lua already holds the object)   vs a raw function pushing a new userdata
//   ServerInit     LuaServer::Init with every engine class vs luaL_newstate + luaL_openlibs
// LuaAllocsPerCall counts Lua allocator calls per call (0 means no heap allocation per call).
// Interleaved_<pair> runs the baseline loop and the bound loop alternately, 301 rounds, and reports
// the median of the per-round ratios (Ratio): steadier than two separate runs on a loaded machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>
#include <memory>
#include <string>

#include "bind/ClassList.h"
#include "bind/LuaServer.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/StaticValue.h"

namespace {

constexpr int kCalls = 1000;

class BenchMath {
  REDOUBT_PLAIN_CLASS(BenchMath)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::BitXOR>("BitXOR");
    d.template staticField<&Self::scale>("scale");
    d.template staticField<&Self::limit>("limit");
    d.template staticField<&Self::level>("level");
  }
  static int BitXOR(int a, int b) { return a ^ b; }
  static inline engine::StaticValue<int> scale{3};
  static inline const int limit = 3;
  static inline int level = 3;
};

class BenchCounter : public engine::Component {
  REDOUBT_CLASS(BenchCounter, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::Add>("Add");
    d.template property<&Self::GetValue, &Self::SetValue>("value");
    d.template method<&Self::Me>("Me");
  }
  int Add(int n) { return value += n; }
  int GetValue() const { return value; }
  void SetValue(int v) { value = v; }
  BenchCounter* Me() { return this; }
  int value = 0;
};

class BenchB1 : public engine::Component {
  REDOUBT_CLASS(BenchB1, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::Inherited>("Inherited");
  }
  int Inherited() { return ++calls; }
  int calls = 0;
};
class BenchB2 : public BenchB1 {
  REDOUBT_CLASS(BenchB2, BenchB1)
 public:
  template <class D>
  static void Declare(D&) {}
};
class BenchB3 : public BenchB2 {
  REDOUBT_CLASS(BenchB3, BenchB2)
 public:
  template <class D>
  static void Declare(D&) {}
};
class BenchLeaf : public BenchB3 {
  REDOUBT_CLASS(BenchLeaf, BenchB3)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::Direct>("Direct");
  }
  int Direct() { return ++calls; }
};

// ---- the raw C API baselines ----
struct RawBox {
  engine::Weak<BenchCounter> ref;
};
BenchCounter* CheckRaw(lua_State* L, const char* type = "RawCounter") {
  auto* box = static_cast<RawBox*>(luaL_checkudata(L, 1, type));
  BenchCounter* c = box->ref.get();
  if (!c) luaL_error(L, "destroyed");
  return c;
}
int RawXor(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(static_cast<int>(luaL_checkinteger(L, 1)) ^ static_cast<int>(luaL_checkinteger(L, 2))));
  return 1;
}
int RawAdd(lua_State* L) {
  BenchCounter* c = CheckRaw(L);
  lua_pushinteger(L, c->Add(static_cast<int>(luaL_checkinteger(L, 2))));
  return 1;
}
int RawIndex(lua_State* L) {
  BenchCounter* c = CheckRaw(L, "RawProps");
  const char* key = luaL_checkstring(L, 2);
  if (std::strcmp(key, "value") == 0) {
    lua_pushinteger(L, c->GetValue());
    return 1;
  }
  lua_getmetatable(L, 1);
  lua_getfield(L, -1, "methods");
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  return 1;
}
int RawNewIndex(lua_State* L) {
  BenchCounter* c = CheckRaw(L, "RawProps");
  const char* key = luaL_checkstring(L, 2);
  if (std::strcmp(key, "value") != 0) return luaL_error(L, "no member %s", key);
  c->SetValue(static_cast<int>(luaL_checkinteger(L, 3)));
  return 0;
}
int RawGc(lua_State* L) {
  static_cast<RawBox*>(lua_touserdata(L, 1))->~RawBox();
  return 0;
}
void PushRaw(lua_State* L, BenchCounter* c, const char* type = "RawCounter") {
  new (lua_newuserdata(L, sizeof(RawBox))) RawBox{c};
  luaL_getmetatable(L, type);
  lua_setmetatable(L, -2);
}
int RawNew(lua_State* L) {
  PushRaw(L, CheckRaw(L));
  return 1;
}

// The hand-written baselines, put into one state.
void ExportRaw(lua_State* L) {
  // Methods the usual way: __index is the methods table.
  luaL_newmetatable(L, "RawCounter");
  lua_newtable(L);
  lua_pushcfunction(L, &RawAdd);
  lua_setfield(L, -2, "Add");
  lua_pushcfunction(L, &RawNew);
  lua_setfield(L, -2, "New");
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &RawGc);
  lua_setfield(L, -2, "__gc");
  lua_pop(L, 1);
  // Properties: __index / __newindex C functions that compare the key.
  luaL_newmetatable(L, "RawProps");
  lua_newtable(L);
  lua_setfield(L, -2, "methods");
  lua_pushcfunction(L, &RawIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &RawNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, &RawGc);
  lua_setfield(L, -2, "__gc");
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushcfunction(L, &RawXor);
  lua_setfield(L, -2, "BitXOR");
  lua_setglobal(L, "Raw");
}

// One engine, a server per object form and the objects every benchmark uses.
struct Rig {
  Rig() {
    bind::InstallClasses<BenchMath, BenchCounter, BenchLeaf>();
    auto* go = engine::GameObject::Create("bench");
    counter = go->AddComponent<BenchCounter>();
    leaf = go->AddComponent<BenchLeaf>();
    for (int cdata = 0; cdata < 2; ++cdata) {
      bind::LuaServer& lua = servers[cdata];
      lua.Init({.nilComparableObjects = cdata == 1});
      lua_State* L = lua.state();
      ExportRaw(L);
      lua.RunString("c = GameObject.Find('bench'):GetComponent(BenchCounter); leaf = c.gameObject:GetComponent(BenchLeaf)");
      PushRaw(L, counter);
      lua_setglobal(L, "raw");
      PushRaw(L, counter, "RawProps");
      lua_setglobal(L, "rawp");
      lua.RunString("plain = {scale = 3}");
    }
  }
  engine::Engine engine{std::make_unique<engine::ManualClock>()};
  bind::LuaServer servers[2];
  BenchCounter* counter = nullptr;
  BenchLeaf* leaf = nullptr;
};
Rig& TheRig() {
  static Rig rig;
  return rig;
}

void RunLoop(benchmark::State& state, const char* body) {
  Rig& rig = TheRig();
  bind::LuaServer& lua = rig.servers[state.range(1) ? 1 : 0];
  lua_State* L = lua.state();
  std::string code = "local n = ...; local s = 0; for i = 1, n do " + std::string(body) + " end; return s";
  if (luaL_loadstring(L, code.c_str()) != 0) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_pop(L, 1);
    return;
  }
  int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (state.range(0) ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
  auto once = [&] {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    lua_pushinteger(L, kCalls);
    if (lua_pcall(L, 1, 1, 0) != 0) {
      state.SkipWithError(lua_tostring(L, -1));
      lua_pop(L, 1);
      return false;
    }
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return true;
  };
  for (int i = 0; i < 3; ++i)
    if (!once()) return;  // warm up: traces and caches
  size_t allocsBefore = lua.allocationCount();
  for (auto _ : state)
    if (!once()) break;
  state.counters["LuaAllocsPerCall"] = benchmark::Counter(
      static_cast<double>(lua.allocationCount() - allocsBefore) / static_cast<double>(state.iterations() * kCalls));
  state.SetItemsProcessed(state.iterations() * kCalls);
  luaL_unref(L, LUA_REGISTRYINDEX, fn);
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
}

// A loop function of kCalls iterations of `body`, or LUA_NOREF after reporting a load error.
int LoopRef(lua_State* L, benchmark::State& state, const char* body) {
  std::string code = "local n = ...; local s = 0; for i = 1, n do " + std::string(body) + " end; return s";
  if (luaL_loadstring(L, code.c_str()) != 0) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_pop(L, 1);
    return LUA_NOREF;
  }
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

double TimeLoop(lua_State* L, int fn) {
  auto start = std::chrono::steady_clock::now();
  lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
  lua_pushinteger(L, kCalls);
  lua_call(L, 1, 1);
  lua_pop(L, 1);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunInterleaved(benchmark::State& state, const char* baseline, const char* bound) {
  Rig& rig = TheRig();
  lua_State* L = rig.servers[state.range(1) ? 1 : 0].state();
  int a = LoopRef(L, state, baseline), b = LoopRef(L, state, bound);
  if (a == LUA_NOREF || b == LUA_NOREF) return;
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (state.range(0) ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
  for (int i = 0; i < 3; ++i) TimeLoop(L, a), TimeLoop(L, b);
  std::vector<double> ratios;
  for (auto _ : state) {
    ratios.clear();
    for (int round = 0; round < 301; ++round) {
      double ta = TimeLoop(L, a), tb = TimeLoop(L, b);
      ratios.push_back(tb / ta);
    }
  }
  std::nth_element(ratios.begin(), ratios.begin() + 150, ratios.end());
  state.counters["Ratio"] = ratios[150];
  luaL_unref(L, LUA_REGISTRYINDEX, a);
  luaL_unref(L, LUA_REGISTRYINDEX, b);
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
}

#define INTERLEAVED(Name, baseline, bound)                                        \
  void Interleaved_##Name(benchmark::State& state) { RunInterleaved(state, baseline, bound); } \
  BENCHMARK(Interleaved_##Name)->ArgNames({"jit", "cdata"})->ArgsProduct({{1, 0}, {1, 0}})->Iterations(1)

INTERLEAVED(StaticCall, "s = s + Raw.BitXOR(i, 7)", "s = s + BenchMath.BitXOR(i, 7)");
INTERLEAVED(MethodCall, "s = s + raw:Add(1)", "s = s + c:Add(1)");
INTERLEAVED(PropertyRead, "s = s + rawp.value", "s = s + c.value");
INTERLEAVED(PropertyWrite, "rawp.value = i", "c.value = i");
INTERLEAVED(Inherited, "s = s + leaf:Direct()", "s = s + leaf:Inherited()");
INTERLEAVED(PushObject, "local o = raw:New()", "local o = c:Me()");
INTERLEAVED(StaticProperty, "s = s + plain.scale", "s = s + BenchMath.limit");
INTERLEAVED(StaticPropertyWritable, "s = s + plain.scale", "s = s + BenchMath.scale");
INTERLEAVED(StaticPropertyAsked, "s = s + plain.scale", "s = s + BenchMath.level");
INTERLEAVED(StaticPropertyOfFrame, "s = s + plain.scale", "s = s + Time.deltaTime");

#define BIND_BENCH(Name, body)                                                   \
  void Name(benchmark::State& state) { RunLoop(state, body); }                  \
  BENCHMARK(Name)->ArgNames({"jit", "cdata"})->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMicrosecond)

BIND_BENCH(StaticCall_Baseline, "s = s + Raw.BitXOR(i, 7)");
BIND_BENCH(StaticCall_Bound, "s = s + BenchMath.BitXOR(i, 7)");
BIND_BENCH(MethodCall_Baseline, "s = s + raw:Add(1)");
BIND_BENCH(MethodCall_Bound, "s = s + c:Add(1)");
BIND_BENCH(PropertyRead_Baseline, "s = s + rawp.value");
BIND_BENCH(PropertyRead_Bound, "s = s + c.value");
BIND_BENCH(PropertyWrite_Baseline, "rawp.value = i");
BIND_BENCH(PropertyWrite_Bound, "c.value = i");
BIND_BENCH(Inherited_Baseline, "s = s + leaf:Direct()");
BIND_BENCH(Inherited_ThroughThreeBases, "s = s + leaf:Inherited()");
BIND_BENCH(PushObject_Baseline, "local o = raw:New()");
BIND_BENCH(PushObject_AlreadyHeld, "local o = c:Me()");

void ServerInit_Baseline(benchmark::State& state) {
  for (auto _ : state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_close(L);
  }
}
BENCHMARK(ServerInit_Baseline)->Unit(benchmark::kMillisecond);

void ServerInit_Full(benchmark::State& state) {
  for (auto _ : state) {
    bind::LuaServer lua;
    lua.Init();
    lua.Close();
  }
}
BENCHMARK(ServerInit_Full)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
