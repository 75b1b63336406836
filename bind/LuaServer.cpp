/*
 * Creates a Lua state, installs the runtime that scripts see and runs host chunks in it. Init
 * builds the runtime first (caches, prelude, ByteArray, print, coroutines, require), then lists
 * the state for kept statics and exports the installed class lists. The Run* methods go through
 * Run, which enters Lua under a guard and records the last error. Script coroutines become frame
 * tasks that resume their Lua thread and wait on what it yields. Server, running calls and
 * coroutines share the Context, so a script may close or destroy the server that is running it.
 */
#include "bind/LuaServer.h"

#include <new>
#include <stdexcept>

#include "bind/ClassList.h"
#include "bind/EngineClasses.h"
#include "bind/Lua.h"
#include "bind/Prelude.lua.h"
#include "bind/Value.h"
#include "engine/Log.h"

namespace bind {

// ---------------------------------------------------------------------------------------------------
// Process-wide loader
// ---------------------------------------------------------------------------------------------------
namespace {
// Built on first use, so a loader can be set from another static object's constructor whatever the
// initialization order. One loader serves every server in the process.
ScriptLoader& Loader() {
  static ScriptLoader loader;
  return loader;
}
}  // namespace

void SetScriptLoader(ScriptLoader loader) { Loader() = std::move(loader); }
// An empty loader makes LoadScript answer NotFound; scripts already loaded are unaffected.
void ClearScriptLoader() { Loader() = nullptr; }
bool HasScriptLoader() { return static_cast<bool>(Loader()); }

// Runs once per state, since exported types live in the state itself. Within a list the classes go
// before the enums; an entry without a Lua exporter is skipped.
void ExportInstalledLists(lua_State* L) {
  engine::ClassLists::Install(EngineClasses());  // the engine's own types come first
  for (const engine::ClassList* list : engine::ClassLists::Installed()) {
    for (const engine::ClassList::Entry& e : list->classes)
      if (e.lua) e.lua(L);
    for (const engine::EnumInfo& info : list->enums) ExportEnum(L, info);
  }
}

namespace {

// ---------------------------------------------------------------------------------------------------
// Script loading
// ---------------------------------------------------------------------------------------------------
std::string ChunkName(std::string_view name) {
  // Lua reads a leading '@' as a file name and '=' as literal text; any other name would show up
  // in messages as [string "..."]. So "ui/menu" becomes "@ui/menu" and its errors read
  // "ui/menu:12: ...", while "=bind" stays as given.
  if (!name.empty() && (name[0] == '@' || name[0] == '=')) return std::string(name);
  std::string chunk(1, '@');  // built by append: GCC 12 misreads "@" + name as an overlapping copy
  chunk.append(name);
  return chunk;
}

// NotFound is kept apart from Failed because require goes on collecting messages after the first
// but must stop at the second.
enum class Load { Loaded, NotFound, Failed };

// Loaded: the chunk is on the stack; Failed: the message is; NotFound: nothing is.
Load LoadScript(lua_State* L, std::string_view name) {
  // Declared outside the block so that the strings and bytes inside it are destroyed before the
  // result is returned. This function reports failures by value and leaves raising to its callers.
  int status;
  {
    // Calling an empty std::function would throw, so a missing loader counts as a script that was
    // not found.
    if (!Loader()) return Load::NotFound;
    std::optional<engine::Bytes> bytes;
    std::string failure;
    try {
      bytes = Loader()(name);
    } catch (const std::exception& e) {
      failure = e.what();
      // The test below takes an empty string for success, so an exception with an empty message
      // needs some text.
      if (failure.empty()) failure = "unknown failure";
    }
    // A string_view need not end in a zero, and both the %s format and the chunk name need one
    // that does.
    std::string script(name);
    if (!failure.empty()) {
      lua_pushfstring(L, "cannot load script '%s': %s", script.c_str(), failure.c_str());
      return Load::Failed;
    }
    // No value means there is no such script; a value holding zero bytes is still loaded, as an
    // empty chunk.
    if (!bytes) return Load::NotFound;
    std::string chunk = ChunkName(script);
    // On a syntax error this leaves the message on the stack, which is just what Failed promises.
    status = luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes->data()), bytes->size(), chunk.c_str());
  }
  return status == 0 ? Load::Loaded : Load::Failed;
}

// package.loaders entry: asks the host loader.
int HostSearcher(lua_State* L) {
  // Follows the searcher protocol of require: a function means found, a string is added to the
  // final "module not found" text, and an error ends the search at once.
  size_t n = 0;
  const char* name = luaL_checklstring(L, 1, &n);
  switch (LoadScript(L, std::string_view(name, n))) {
    case Load::Loaded: return 1;
    case Load::NotFound: lua_pushfstring(L, "\n\tno script '%s' in the host loader", name); return 1;
    case Load::Failed: break;
  }
  // Raises the message LoadScript left on top. By now its C++ objects are gone, so the jump out of
  // this function skips no destructor.
  return lua_error(L);
}

// ---------------------------------------------------------------------------------------------------
// Globals: print, IsNull, coroutines
// ---------------------------------------------------------------------------------------------------
int Traceback(lua_State* L) {
  // Message handler: the error value is at 1, and the returned text replaces it. Strings and
  // numbers are used directly; other values are tried through __tostring, then described by type.
  const char* msg = lua_tostring(L, 1);
  if (!msg) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) msg = lua_tostring(L, -1);
    else msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  // Level 1 leaves this handler itself out of the trace.
  luaL_traceback(L, L, msg, 1);
  return 1;
}

// Leaves tostring(v) of every argument, tab-separated, on the stack.
void PushJoined(lua_State* L) {
  int n = lua_gettop(L);
  Context& c = Ctx(L);
  // Room for n values and n - 1 separators, plus the function and argument of a call in progress.
  // With n = 3 the last call peaks at 6 slots and the result is 5 pieces; 8 are reserved.
  luaL_checkstack(L, 2 * n + 2, "too many values to print");
  for (int i = 1; i <= n; ++i) {
    if (i > 1) lua_pushliteral(L, "\t");
    // The tostring saved at start-up, so a script that replaces the global does not change what
    // print does.
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.tostring);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    if (lua_type(L, -1) != LUA_TSTRING) luaL_error(L, "'tostring' must return a string to 'print'");
  }
  // Without arguments the piece count 2 * n - 1 would be -1, so the empty line is pushed directly.
  if (n == 0) lua_pushliteral(L, "");
  else lua_concat(L, 2 * n - 1);
}

int Print(lua_State* L) {
  PushJoined(L);
  size_t len = 0;
  // Taken with its length, so text with embedded zeros reaches the listeners whole. The string
  // stays on the stack during the report, which keeps the view valid.
  const char* s = lua_tolstring(L, -1, &len);
  Ctx(L).ReportPrint(std::string_view(s, len));
  return 0;
}


// Anchors a Lua thread in the registry so that it is not collected while it waits. The reference
// is released when the C++ coroutine frame goes, however it ends; with a closed context it is left
// alone, as the registry goes with the state.
struct ThreadRef {
  std::shared_ptr<Context> context;
  int ref;
  ~ThreadRef() {
    if (!context->closed && context->L) luaL_unref(context->L, LUA_REGISTRYINDEX, ref);
  }
};

// Resumes a script coroutine on the frame loop. What it yields says how long it waits:
// nothing — the next frame; a number — that many seconds of game time; a FrameTask — until it ends.
engine::FrameTask DriveCoroutine(std::shared_ptr<Context> c, lua_State* co, int threadRef, int nargs) {
  ThreadRef keep{c, threadRef};
  for (;;) {
    // The state may have been closed during the wait, and then `co` must not be touched.
    if (c->closed) co_return;
    int status;
    {
      // The inner block ends the guard before any co_await. Otherwise the entry count would stay
      // raised across frames and a Close() would be put off for as long as the script waits.
      EntryGuard entry(*c);
      status = lua_resume(co, nargs);
    }
    // The arguments go to the function on the first resume; later ones pass nothing, so yield
    // returns no values.
    nargs = 0;
    // Has to precede any look at `co`: a Close() made by the script is carried out as the guard
    // above ends, freeing the thread with its state.
    if (c->closed) co_return;
    if (status == 0) co_return;
    if (status != LUA_YIELD) {
      const char* msg = lua_tostring(co, -1);
      // A failed coroutine's stack is not unwound, so the trace can still show where it stopped.
      // The text is built on the main state and copied before the pop lets Lua collect it.
      luaL_traceback(c->L, co, msg ? msg : "(error object is not a string)", 0);
      std::string text = lua_tostring(c->L, -1);
      lua_pop(c->L, 1);
      c->ReportError(text);
      co_return;
    }
    engine::TaskHandle task;
    // Negative means no time was given. Yielding 0.5 waits half a second and 0 waits for zero
    // seconds, while -2, like a string or nothing at all, falls through to the next frame.
    double seconds = -1;
    if (lua_gettop(co) >= 1) {
      // Only the first yielded value counts. The handle is copied because clearing the stack below
      // may leave the box to the collector.
      if (auto* t = ToBoxOf<TaskBox>(co, 1, BoxKind::Task)) task = t->task;
      else if (lua_type(co, 1) == LUA_TNUMBER) seconds = lua_tonumber(co, 1);
    }
    lua_settop(co, 0);
    if (task) co_await task;
    else if (seconds >= 0) co_await engine::WaitSeconds{seconds};
    else co_await engine::NextFrame{};
  }
}

int StartCoroutine(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  int nargs = lua_gettop(L) - 1;
  lua_State* co = lua_newthread(L);
  // With f, a, b given, the stack goes from f a b co to co f a b. Moving nargs + 1 = 3 values then
  // leaves just the thread, which luaL_ref pops and anchors.
  lua_insert(L, 1);
  lua_xmove(L, co, nargs + 1);  // the function and its arguments
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  Context& c = Ctx(L);
  {
    try {
      // The driver gets shared ownership of the context, so the Context object outlives the server
      // if the task does.
      engine::TaskHandle task = c.StartOnHost(DriveCoroutine(c.self.lock(), co, ref, nargs));
      PushTask(L, std::move(task));
      return 1;
    } catch (const std::exception& e) {
      lua_pushstring(L, e.what());
    }
  }
  // Raised here rather than in the catch block, so that the exception object has been destroyed
  // before Lua jumps away.
  RaiseHostError(L, 1);
}

// ---------------------------------------------------------------------------------------------------
// FrameTask userdata: task.done, task:Stop()
// ---------------------------------------------------------------------------------------------------
int TaskStop(lua_State* L) {
  // Also the global StopCoroutine. Anything that is not a task, nil included, is ignored without
  // an error.
  if (auto* t = ToBoxOf<TaskBox>(L, 1, BoxKind::Task)) t->task.Stop();
  return 0;
}
int TaskIndex(lua_State* L) {
  auto* t = ToBoxOf<TaskBox>(L, 1, BoxKind::Task);
  // A key that is not a string becomes an empty view, matches no member and ends in the error
  // below.
  std::string_view key = lua_type(L, 2) == LUA_TSTRING ? TextAt(L, 2) : std::string_view{};
  if (t && key == "done") lua_pushboolean(L, t->task.done() ? 1 : 0);
  else if (key == "Stop") lua_pushcfunction(L, &TaskStop);
  else return luaL_error(L, "FrameTask has no member '%s'", lua_tostring(L, 2));
  return 1;
}

// ---------------------------------------------------------------------------------------------------
// ByteArray: ba[i] (1-based bytes), #ba, ba:ToString([i [, j]]), ba:Sub(i [, j]), ba:Resize(n), ba:Clone()
// ---------------------------------------------------------------------------------------------------
BytesBox* CheckBytes(lua_State* L, int idx) {
  auto* b = ToBoxOf<BytesBox>(L, idx, BoxKind::Bytes);
  // Raises and does not return, so callers can use the result without a null check.
  if (!b) luaL_typerror(L, idx, "ByteArray");
  return b;
}
// Lua string.sub rules for a 1-based inclusive range.
std::pair<size_t, size_t> Range(lua_State* L, size_t size, int first) {
  // Yields a 0-based start and a count. For size 5, (-3, -1) becomes 3..5 and gives {2, 3}; (2, 9)
  // is cut to 2..5 and gives {1, 4}.
  auto n = static_cast<lua_Integer>(size);
  lua_Integer i = luaL_optinteger(L, first, 1), j = luaL_optinteger(L, first + 1, -1);
  if (i < 0) i += n + 1;
  if (j < 0) j += n + 1;
  if (i < 1) i = 1;
  if (j > n) j = n;
  // A reversed range such as (4, 2), or any range in an empty array, becomes an empty one starting
  // at 0, so the start stays within the bytes.
  if (i > j) return {0, 0};
  return {static_cast<size_t>(i - 1), static_cast<size_t>(j - i + 1)};
}
int BytesToString(lua_State* L) {
  BytesBox* b = CheckBytes(L, 1);
  auto [start, count] = Range(L, b->bytes().size(), 2);
  lua_pushlstring(L, reinterpret_cast<const char*>(b->bytes().data()) + start, count);
  return 1;
}
// Runs a byte array operation that allocates; running out of memory becomes a Lua error that names
// the member, raised after the catch block, instead of an exception crossing the Lua runtime.
template <class F>
int Allocating(lua_State* L, const char* member, F&& body) {
  bool outOfMemory = false;
  int results = 0;
  try {
    results = body();
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (const std::length_error&) {
    outOfMemory = true;
  }
  if (outOfMemory) return luaL_error(L, "not enough memory for %s", member);
  return results;
}
int BytesSub(lua_State* L) {
  BytesBox* b = CheckBytes(L, 1);
  auto [start, count] = Range(L, b->bytes().size(), 2);
  // Arguments are checked before Allocating starts, so a bad one raises while no byte array copy
  // exists. The iterator stays valid because the box is held at stack slot 1.
  auto first = b->bytes().begin() + static_cast<std::ptrdiff_t>(start);
  return Allocating(L, "ByteArray.Sub", [&] {
    PushNewBytes(L, engine::Bytes(first, first + static_cast<std::ptrdiff_t>(count)));
    return 1;
  });
}
int BytesResize(lua_State* L) {
  BytesBox* b = CheckBytes(L, 1);
  lua_Integer n = luaL_checkinteger(L, 2);
  luaL_argcheck(L, n >= 0, 2, "size must not be negative");
  // Shared bytes belong to another host object, such as a packet; scripts may change their values
  // but not their number.
  luaL_argcheck(L, !b->shared, 1, "the bytes of another object keep their size");
  return Allocating(L, "ByteArray.Resize", [&] {
    b->bytes().resize(static_cast<size_t>(n));
    return 0;
  });
}
int BytesClone(lua_State* L) {
  BytesBox* b = CheckBytes(L, 1);
  return Allocating(L, "ByteArray.Clone", [&] {
    // Copies the contents even when the source is shared, so writes to the clone do not reach the
    // other object.
    PushNewBytes(L, b->bytes());
    return 1;
  });
}
int BytesIndex(lua_State* L) {
  BytesBox* b = CheckBytes(L, 1);
  if (lua_type(L, 2) == LUA_TNUMBER) {
    lua_Integer i = lua_tointeger(L, 2);
    // Reading outside 1..size gives nil, as with a plain table, whereas writing there raises an
    // error in BytesNewIndex.
    if (i >= 1 && static_cast<size_t>(i) <= b->bytes().size()) lua_pushinteger(L, b->bytes()[static_cast<size_t>(i - 1)]);
    else lua_pushnil(L);
    return 1;
  }
  lua_pushvalue(L, 2);
  // Upvalue 1 is the methods table, which is also the global ByteArray. A function that a script
  // adds there therefore becomes a method of every byte array.
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_isnil(L, -1)) return luaL_error(L, "ByteArray has no member '%s'", lua_tostring(L, 2));
  return 1;
}
int BytesNewIndex(lua_State* L) {
  BytesBox* b = CheckBytes(L, 1);
  lua_Integer i = luaL_checkinteger(L, 2);
  lua_Number v = luaL_checknumber(L, 3);
  if (i < 1 || static_cast<size_t>(i) > b->bytes().size())
    return luaL_error(L, "ByteArray index %d out of range 1..%d", static_cast<int>(i), static_cast<int>(b->bytes().size()));
  // 300 and -1 fail the range tests; 12.5 passes them but casts to 12, which differs, so it is
  // refused as well.
  if (v < 0 || v > 255 || v != static_cast<lua_Number>(static_cast<int>(v)))
    return luaL_error(L, "ByteArray values are integers 0..255");
  b->bytes()[static_cast<size_t>(i - 1)] = static_cast<uint8_t>(v);
  return 0;
}
int BytesLen(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(CheckBytes(L, 1)->bytes().size()));
  return 1;
}
int BytesEq(lua_State* L) {
  auto* a = ToBoxOf<BytesBox>(L, 1, BoxKind::Bytes);
  auto* b = ToBoxOf<BytesBox>(L, 2, BoxKind::Bytes);
  // Compares contents, so an own array and a shared one with the same bytes are equal.
  lua_pushboolean(L, a && b && a->bytes() == b->bytes() ? 1 : 0);
  return 1;
}
int BytesToText(lua_State* L) {
  lua_pushfstring(L, "ByteArray(%d)", static_cast<int>(CheckBytes(L, 1)->bytes().size()));
  return 1;
}
// ByteArray(n) zeros, ByteArray(s) a copy of a string, ByteArray{1, 2, 3}, ByteArray() empty.
int BytesNew(lua_State* L) {
  // Reached through __call, so slot 1 holds the type table and the script's first argument is in
  // slot 2. Error messages still call it argument 1.
  if (lua_type(L, 2) == LUA_TNUMBER) {
    lua_Integer n = lua_tointeger(L, 2);
    luaL_argcheck(L, n >= 0, 1, "size must not be negative");
    return Allocating(L, "ByteArray", [&] {
      PushNewBytes(L, engine::Bytes(static_cast<size_t>(n)));
      return 1;
    });
  }
  switch (lua_type(L, 2)) {
    case LUA_TNONE:
    case LUA_TNIL: PushNewBytes(L, {}); break;
    case LUA_TSTRING: {
      engine::ByteView v = BytesAt(L, 2);
      PushNewBytes(L, engine::Bytes(v.begin(), v.end()));
      break;
    }
    case LUA_TTABLE: {
      auto n = static_cast<int>(lua_objlen(L, 2));
      // The box is pushed before it is filled, so it stays reachable on the stack; each element is
      // read above it and popped again.
      BytesBox* b = PushNewBytes(L, engine::Bytes(static_cast<size_t>(n)));
      for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 2, i);
        b->bytes()[static_cast<size_t>(i - 1)] = static_cast<uint8_t>(lua_tointeger(L, -1));
        lua_pop(L, 1);
      }
      break;
    }
    default:
      if (auto* other = ToBoxOf<BytesBox>(L, 2, BoxKind::Bytes)) PushNewBytes(L, other->bytes());
      else return luaL_typerror(L, 1, "size, string, table or ByteArray");
  }
  return 1;
}

int NewMetatable(lua_State* L, std::initializer_list<std::pair<const char*, lua_CFunction>> entries) {
  lua_newtable(L);
  for (auto& [name, f] : entries) {
    lua_pushcfunction(L, f);
    lua_setfield(L, -2, name);
  }
  // An absolute index, which stays right while the caller pushes more values. Callers that ignore
  // it take the table from the top of the stack.
  return lua_gettop(L);
}

int FunctionHolderGc(lua_State* L) {
  auto** slot = static_cast<FunctionHolderBase**>(lua_touserdata(L, 1));
  if (slot) {
    // The userdata holds a pointer to the holder and owns it; clearing the pointer makes a second
    // call harmless.
    delete *slot;
    *slot = nullptr;
  }
  return 0;
}

// Pops the value on top and returns its registry reference, so each use below also takes one value
// off the stack.
int Ref(lua_State* L) { return luaL_ref(L, LUA_REGISTRYINDEX); }

void InstallRuntime(lua_State* L, Context& c) {
  StackGuard guard(L);
  // One userdata per engine object / plain object, while Lua holds it.
  lua_newtable(L);
  // One metatable with weak values serves both caches, so a cached userdata can be collected once
  // scripts drop it. The table made second ends on top and is taken first, as plainCache.
  lua_newtable(L);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_pushvalue(L, -1);
  lua_setmetatable(L, -3);
  lua_newtable(L);
  lua_insert(L, -2);
  lua_setmetatable(L, -2);
  c.plainCache = Ref(L);
  c.objectCache = Ref(L);
  lua_newtable(L);  // type table -> ClassInfo
  lua_newtable(L);
  // Weak keys: the map does not by itself keep a type table alive.
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  c.classOfTable = Ref(L);

  lua_pushcfunction(L, &Traceback);
  c.traceback = Ref(L);
  lua_getglobal(L, "tostring");
  c.tostring = Ref(L);

  // The size leaves out the terminating zero of the prelude array.
  int loaded = luaL_loadbuffer(L, detail::kPrelude, sizeof(detail::kPrelude) - 1, "=bind");
  if (loaded == 0) lua_pushcfunction(L, &KeptStatics::Keepable);
  // A failed load and a failed run both leave their message on top, so one branch handles both.
  // The prelude receives Keepable as its argument and returns the table of helpers.
  if (loaded != 0 || lua_pcall(L, 1, 1, 0) != 0) {
    std::string msg = lua_tostring(L, -1);
    lua_pop(L, 1);
    throw std::runtime_error("binding prelude failed: " + msg);
  }
  // Expects the prelude's table on top and leaves it there, since Ref pops just the field.
  auto take = [&](const char* name) {
    lua_getfield(L, -1, name);
    return Ref(L);
  };
  c.makeIndex = take("MakeIndex");
  c.makeNewIndex = take("MakeNewIndex");
  c.makeStaticIndex = take("MakeStaticIndex");
  c.makeStaticNewIndex = take("MakeStaticNewIndex");
  c.int64New = take("Int64");
  c.uint64New = take("UInt64");
  // Ref pops what it stores, so a copy is referenced and the table stays for the remaining fields.
  lua_pushvalue(L, -1);
  c.preludeTable = Ref(L);
  c.makeObjectType = take("MakeObjectType");
  c.kept = take("kept");
  c.keptNames = take("keptNames");
  // MakeEq is called with the IsNull function and returns the comparison kept as objectEq.
  lua_getfield(L, -1, "MakeEq");
  lua_pushcfunction(L, &IsNullFunction);
  lua_call(L, 1, 1);
  c.objectEq = Ref(L);
  lua_pop(L, 1);
  engine::AllValueTypes::ForEach([&]<class V>() { ExportValueType<V>(L); });

  NewMetatable(L, {{"__gc", &BoxGc}, {"__index", &TaskIndex}});
  c.taskMeta = Ref(L);
  NewMetatable(L, {{"__gc", &FunctionHolderGc}});
  c.functionMeta = Ref(L);

  int meta = NewMetatable(L, {{"__gc", &BoxGc}, {"__newindex", &BytesNewIndex}, {"__len", &BytesLen},
                              {"__eq", &BytesEq}, {"__tostring", &BytesToText}});
  int methods = NewMetatable(L, {{"ToString", &BytesToString}, {"Sub", &BytesSub}, {"Resize", &BytesResize},
                                 {"Clone", &BytesClone}});
  // The index function gets the methods table as its upvalue, where BytesIndex looks up names.
  lua_pushvalue(L, methods);
  lua_pushcclosure(L, &BytesIndex, 1);
  lua_setfield(L, meta, "__index");
  // The type table: ByteArray(...) and ByteArray.ToString(ba) etc.
  lua_newtable(L);
  lua_pushcfunction(L, &BytesNew);
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, methods);
  // Pops the methods table, which leaves the instance metatable on top for the Ref below.
  lua_setglobal(L, "ByteArray");
  c.bytesMeta = Ref(L);

  lua_pushcfunction(L, &Print);
  lua_setglobal(L, "print");
  lua_pushcfunction(L, &IsNullFunction);
  lua_setglobal(L, "IsNull");
  // The name goes in as upvalue 1, where the error helpers look for the member name when
  // StartCoroutine fails.
  lua_pushliteral(L, "StartCoroutine");
  lua_pushcclosure(L, &StartCoroutine, 1);
  lua_setglobal(L, "StartCoroutine");
  lua_pushcfunction(L, &TaskStop);
  lua_setglobal(L, "StopCoroutine");

  // require: preloaded modules, then the host loader; never the file system.
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaders");
  // A new table replaces the standard searchers: the preload one is copied to slot 1 and the
  // host's goes to slot 2, so those for files and C libraries drop out.
  lua_createtable(L, 2, 0);
  lua_rawgeti(L, -2, 1);
  lua_rawseti(L, -2, 1);
  lua_pushcfunction(L, &HostSearcher);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -3, "loaders");
  lua_pop(L, 2);
}


}  // namespace

// ---------------------------------------------------------------------------------------------------
// LuaServer
// ---------------------------------------------------------------------------------------------------
LuaServer::LuaServer() : alive_(std::make_shared<bool>(true)) {}

// The flag is cleared before closing so that a Run still on the C stack knows not to write to this
// object.
LuaServer::~LuaServer() {
  *alive_ = false;
  Close();
}

void LuaServer::Init(const Options& options) {
  // Close() gives the context up, so Init may be called again after it.
  if (context_) throw std::logic_error("LuaServer::Init called twice");
  lua_State* L = luaL_newstate();
  if (!L) throw std::runtime_error("cannot create a Lua state");
  context_ = std::make_shared<Context>(L);
  // Lets code that has just a Context reference obtain shared ownership, as StartCoroutine does.
  context_->self = context_;
  context_->cdataObjects = options.nilComparableObjects;
  luaL_openlibs(L);
  InstallRuntime(L, *context_);
  // Comes after the runtime because the tables of kept values are made by the prelude.
  KeptStatics::Open(*context_);
  ExportInstalledLists(L);
}

// False from the moment of closing, even while the Lua state itself still waits for its last entry
// to return.
bool LuaServer::running() const { return context_ && !context_->closed; }
lua_State* LuaServer::state() const { return context_ && !context_->closed ? context_->L : nullptr; }
size_t LuaServer::allocationCount() const { return context_ ? context_->allocations : 0; }

bool LuaServer::Run(const std::function<int(lua_State*)>& load) {
  if (!running()) return false;
  // The script may close or destroy this server. These two copies keep the context and the alive
  // flag valid until the end of the call.
  std::shared_ptr<Context> c = context_;
  std::shared_ptr<bool> alive = alive_;
  lua_State* L = c->L;
  std::string error;
  bool ok;
  {
    EntryGuard entry(*c);
    // Destroyed before the entry guard, so the stack is checked while the state still exists; a
    // deferred close follows.
    StackGuard guard(L);
    // `load` returns 0 with the chunk on the stack, or another value with a message there.
    int status = load(L);
    if (status != 0) {
      const char* msg = lua_tostring(L, -1);
      error = msg ? msg : "cannot load the chunk";
      lua_pop(L, 1);
      c->ReportError(error);
      ok = false;
    } else {
      ok = ProtectedCall(L, 0, 0, &error);
    }
  }
  // Skipped when the server was destroyed during the run, as the member no longer exists. A
  // successful run clears the previous error.
  if (*alive) lastError_ = ok ? std::string() : error;
  return ok;
}

bool LuaServer::RunChunk(engine::ByteView code, std::string_view chunkName) {
  std::string name = ChunkName(chunkName);
  return Run([&](lua_State* L) {
    return luaL_loadbuffer(L, reinterpret_cast<const char*>(code.data()), code.size(), name.c_str());
  });
}

bool LuaServer::RunString(std::string_view code, std::string_view chunkName) {
  return RunChunk(engine::AsBytes(code), chunkName);
}

void LuaServer::SetGlobal(std::string_view name, engine::Object* object) {
  if (!running()) return;
  lua_State* L = state();
  // A null or destroyed object is pushed as nil, which removes the global.
  PushObject(L, object);
  lua_setfield(L, LUA_GLOBALSINDEX, std::string(name).c_str());
}

bool LuaServer::RunStringUnreported(std::string_view code, std::string_view chunkName) {
  if (!running()) return false;
  std::shared_ptr<Context> c = context_;
  // A counter rather than a flag, so that such runs can nest. It is reached through the local
  // pointer because the server may be gone afterwards; the failure still shows in the result and
  // in lastError_.
  ++c->unreported;
  const bool ok = RunString(code, chunkName);
  --c->unreported;
  return ok;
}

bool LuaServer::RunScript(std::string_view name) {
  return Run([&](lua_State* L) {
    switch (LoadScript(L, name)) {
      case Load::Loaded: return 0;
      // The missing script becomes an ordinary load error, so Run reports and records it like a
      // syntax error.
      case Load::NotFound: lua_pushfstring(L, "script '%s' not found", std::string(name).c_str()); return 1;
      case Load::Failed: return 1;
    }
    return 1;
  });
}

int LuaServer::AddPrintListener(std::function<void(std::string_view)> listener) {
  if (!context_) return 0;
  // Both listener lists draw from one counter that starts at 1, so a token identifies a listener
  // without its kind, and 0 can mean that nothing was added.
  int token = context_->nextListener++;
  context_->printListeners.emplace_back(token, std::move(listener));
  return token;
}

int LuaServer::AddErrorListener(std::function<void(std::string_view)> listener) {
  if (!context_) return 0;
  int token = context_->nextListener++;
  context_->errorListeners.emplace_back(token, std::move(listener));
  return token;
}

void LuaServer::RemoveListener(int token) {
  if (!context_) return;
  std::erase_if(context_->printListeners, [&](auto& p) { return p.first == token; });
  std::erase_if(context_->errorListeners, [&](auto& p) { return p.first == token; });
}

void LuaServer::Close() {
  if (main_ == this) main_ = nullptr;
  if (!context_) return;
  // Moved out first, so a nested Close() finds nothing to do and the server counts as stopped at
  // once. If Lua is still on the C stack, the state is freed when its outermost entry returns.
  std::shared_ptr<Context> c = std::move(context_);
  c->Close();
}

}  // namespace bind
