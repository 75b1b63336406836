// The Lua server: the script loader, errors and tracebacks, output hooks, closing, costs per call.
#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <stdexcept>

#include "bind/Lua.h"
#include "tests/bind/BindTest.h"

namespace {
// Counts passes through the operator new below. Just the total matters, so relaxed order is
// enough, and the atomic keeps the count exact when several threads allocate.
std::atomic<long> heapAllocations{0};
}  // namespace

// Replaces the global allocation function for the program, not just for this file, so allocations
// inside the binding layer are counted as well. Direct calls to malloc are not.
void* operator new(std::size_t size) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure, so an empty request asks for one
  // byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Has to pair with the malloc above: memory from the replaced operator new must go back through
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// Stands in for the host's script files: the loader looks names up in scripts and counts requests
// in asked. A test fills scripts first and then runs Lua code that asks for them.
class ServerTest : public BindTest {
 protected:
  ServerTest() {
    bind::SetScriptLoader([this](std::string_view name) -> std::optional<engine::Bytes> {
      // Counted before the outcome is known, so missing and damaged scripts count too.
      ++asked[std::string(name)];
      // The loader has three answers: an exception for a script it cannot read, nullopt for one it
      // does not have, and the bytes otherwise.
      if (name == "damaged") throw std::runtime_error("not a gzip stream");
      auto it = scripts.find(std::string(name));
      if (it == scripts.end()) return std::nullopt;
      return engine::ToBytes(it->second);
    });
  }
  std::map<std::string, std::string> scripts;
  std::map<std::string, int> asked;
};

TEST_F(ServerTest, RequireGoesThroughTheLoaderOnce) {
  scripts["ui/login"] = "local M = {} M.title = 'login' return M";
  // The second require has to return the same table from Lua's record of loaded modules, which is
  // why the loader is asked once.
  Ok("local m = require('ui/login'); assert(m.title == 'login'); assert(require('ui/login') == m)");
  EXPECT_EQ(asked["ui/login"], 1);
}

TEST_F(ServerTest, RequireFailures) {
  scripts["ui/broken"] = "local x = = 1";
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"require('missing')", "no script 'missing' in the host loader"},
      {"require('damaged')", "cannot load script 'damaged': not a gzip stream"},
      {"require('ui/broken')", "ui/broken:1:"},
  };
  for (const Case& c : cases) EXPECT_NE(Fails(c.code).find(c.message), std::string::npos) << lua->lastError();
  Ok("assert(not pcall(require, 'missing'))");
  // One request came from the table of cases and one from the pcall, so the failure was not
  // remembered.
  EXPECT_EQ(asked["missing"], 2) << "a missing script is asked for again";
}

TEST_F(ServerTest, RunningScriptsByName) {
  scripts["launcher"] = "launched = (launched or 0) + 1";
  // Unlike require, running by name executes the script again: launched goes from nil to 1 and
  // then to 2.
  EXPECT_TRUE(lua->RunScript("launcher"));
  EXPECT_TRUE(lua->RunScript("launcher"));
  Ok("assert(launched == 2)");
  EXPECT_FALSE(lua->RunScript("nowhere"));
  EXPECT_EQ(lua->lastError(), "script 'nowhere' not found");
}

TEST_F(ServerTest, ErrorsReportTracebacksWithChunkNames) {
  // Each frame sits on its own line, so the line number identifies it: inner fails on 1, outer
  // calls it on 2, the main chunk calls outer on 3. The calls are not tail calls, which would drop
  // frames from the traceback.
  std::string code = "local function inner() error('deep') end\nlocal function outer() inner() end\nouter()\n";
  EXPECT_FALSE(lua->RunChunk(engine::AsBytes(code), "boot"));
  const std::string& e = lua->lastError();
  // A search backwards from position 0 can match only at the start, so this checks that the
  // message begins with the text.
  EXPECT_EQ(e.rfind("boot:1: deep", 0), 0u) << e;
  EXPECT_NE(e.find("stack traceback:"), std::string::npos);
  EXPECT_NE(e.find("boot:2: in function 'outer'"), std::string::npos) << e;
  EXPECT_NE(e.find("boot:3: in main chunk"), std::string::npos) << e;
  EXPECT_FALSE(lua->RunString("this is not lua", "=bad"));
  EXPECT_NE(lua->lastError().find("bad:1:"), std::string::npos);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "deep"), 1);
}

TEST_F(ServerTest, PrintAndErrorHooks) {
  std::vector<std::string> printed, errors;
  int p = lua->AddPrintListener([&](std::string_view s) { printed.emplace_back(s); });
  lua->AddErrorListener([&](std::string_view s) { errors.emplace_back(s); });
  Ok("print('a', 1, nil, true)");
  Fails("error('boom')");
  lua->RemoveListener(p);
  Ok("print('unheard')");
  // One print call arrives as one text with tabs between the values. The later print is absent
  // because its listener was removed, yet it still reaches the log.
  EXPECT_EQ(printed, std::vector<std::string>{"a\t1\tnil\ttrue"});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("test:1: boom"), std::string::npos);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "unheard"));
}

TEST_F(ServerTest, CloseFromInsideAScriptWaitsForIt) {
  Ok("p = GameObject('closer'):AddComponent(Probe)");
  auto* probe = engine::GameObject::Find("closer")->GetComponent<probes::Probe>();
  // Runs in the middle of p:Apply(1), while the script's frames are still in use. Closing the
  // state at once would pull it from under them, so the chunk finishes its addition first and
  // running() turns false afterwards.
  probe->transformer = [this](int v) {
    lua->Close();  // as a restart from a script does
    return v;
  };
  EXPECT_TRUE(lua->RunString("local r = p:Apply(1); after = r + 1", "=test"));
  EXPECT_FALSE(lua->running());
  EXPECT_FALSE(lua->RunString("x = 1"));
}

TEST_F(ServerTest, TheStackStaysBalanced) {
  lua_State* L = lua->state();
  // Goes through a method, a value read, a list write and a raised error 50 times; a slot left
  // behind by one of them would show in the final count.
  Ok(R"LUA(
    local p = GameObject('s'):AddComponent(Probe)
    for i = 1, 50 do p:Add(1, 2); local x = p.position; p.names = {"a"}; pcall(p.Fail, p, "x") end
  )LUA");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ServerTest, CallsWithNumbersBooleansAndObjectsDoNotAllocate) {
  Ok(R"LUA(
    p = GameObject('hot'):AddComponent(Probe)
    go = p.gameObject
    function hot(n)
      local s = 0
      for i = 1, n do
        s = s + p:Add(1, 2) + p:Touch(go, true, 1.5) + p.count
        p.count = 0
        local same = p:Me()
        local f = p:Flag(false)
      end
      return s
    end
    hot(1000)  -- warm up: traces, caches
  )LUA");
  // The collector stays off while measuring: a cycle resizes tables and the string table, which is
  // not what the calls cost and depends on how much the state holds.
  Ok("collectgarbage('collect'); collectgarbage('stop')");
  size_t luaBefore = lua->allocationCount();
  long heapBefore = heapAllocations.load();
  // With the compiler off for hot, the 1000 rounds run in the interpreter, so recording traces
  // adds nothing to the counts.
  Ok("jit.off(hot, true); hot(1000); jit.on(hot, true)");
  Ok("collectgarbage('restart')");
  long heap = heapAllocations.load() - heapBefore;
  size_t luaAllocs = lua->allocationCount() - luaBefore;
  // The chunk itself (its text, its function, the loop's closure calls) costs a handful; 1000 calls
  // that allocated would cost thousands.
  EXPECT_LT(heap, 20);
  EXPECT_LT(luaAllocs, 40u);
}

#ifndef NDEBUG
TEST(StackGuardTest, AnUnbalancedStackStopsDebugBuilds) {
  bind::LuaServer server;
  server.Init();
  lua_State* L = server.state();
  // The statement runs in a child process, so the surplus nil that ends it there does not reach
  // the stack of this process.
  EXPECT_DEATH(
      {
        engine::LogCapture quiet;
        bind::StackGuard guard(L);
        lua_pushnil(L);
      },
      "");
  { bind::StackGuard balanced(L, 1); lua_pushnil(L); }
  // The guard with 1 accepted one extra slot; this takes that nil off again.
  lua_pop(L, 1);
}
#endif
