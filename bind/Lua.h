// Internal header of the binding layer: the boxes that Lua userdata hold, the per-state context, the
// stack guard and the error helpers. Included by binding code only (it pulls in the Lua C API).
//
// Threading: a Lua state and everything here belong to the frame loop; no other thread may touch them.
//
// Box layout. Every box starts with a BoxHeader whose tag is the box's own address mixed with a
// constant, so a foreign value (io files, newproxy, other FFI data) is never mistaken for one of ours.
// Engine objects live in FFI cdata (one C type per class, made with ffi.metatype) by default, because
// only cdata can compare equal to nil: a destroyed object is then `== nil` in Lua. A server can keep
// them in full userdata instead (faster in the interpreter, see LuaServer::Options). Plain classes,
// byte arrays and tasks are always full userdata. ToBox() / ToObjectBox() check type, tag and size
// before reading more.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Bytes.h"
#include "engine/ClassDecl.h"
#include "engine/FrameTask.h"
#include "engine/ValueTypes.h"
#include "engine/Weak.h"

namespace engine {
class Component;
}

namespace bind {

// ---------------------------------------------------------------------------------------------------
// Boxes
// ---------------------------------------------------------------------------------------------------
enum class BoxKind : uint32_t { Object, Plain, Bytes, Task };

struct BoxHeader {
  uintptr_t tag;
  BoxKind kind;
  const engine::ClassInfo* cls;  // dynamic class (objects), the class (plain), null otherwise
};

inline constexpr int kTypeCData = 10;  // LuaJIT's lua_type() of FFI values

inline uintptr_t TagFor(const void* box) { return reinterpret_cast<uintptr_t>(box) ^ uintptr_t{0x5EDB0B7A5EDB0B7Aull}; }

// An engine object: a weak reference, so a destroyed object reads null and never dangles.
// Objects owned by shared pointers (assets) are also kept alive by their userdata once one was pushed
// as a shared pointer; they still read as destroyed after Object::Destroy.
struct ObjectBox : BoxHeader {
  engine::Weak<engine::Object> ref;
  const engine::ClassInfo* const* chain;  // the dynamic class's ancestors by depth (ChainOf)
  std::shared_ptr<engine::Object> owner;  // null for objects the engine owns
};
// A plain host class: the userdata shares ownership of the C++ object.
struct PlainBox : BoxHeader {
  std::shared_ptr<void> owner;
  void* object;
};
// A mutable byte array.
struct BytesBox : BoxHeader {
  engine::Bytes own;
  std::shared_ptr<engine::Bytes> shared;  // set when the array is another object's bytes (a packet's)
  engine::Bytes& bytes() { return shared ? *shared : own; }
};
// A frame task a coroutine can wait on.
struct TaskBox : BoxHeader {
  engine::TaskHandle task;
};

// Our box at `idx`, or null for anything else (no error, no allocation).
inline BoxHeader* ToBox(lua_State* L, int idx) {
  auto* h = static_cast<BoxHeader*>(lua_touserdata(L, idx));
  if (!h || lua_objlen(L, idx) < sizeof(BoxHeader) || h->tag != TagFor(h)) return nullptr;
  return h;
}
// An engine object box (FFI cdata or userdata), or null.
inline ObjectBox* ToObjectBox(lua_State* L, int idx) {
  void* p;
  int t = lua_type(L, idx);
  if (t == kTypeCData) p = const_cast<void*>(lua_topointer(L, idx));
  else if (t == LUA_TUSERDATA && lua_objlen(L, idx) >= sizeof(ObjectBox)) p = lua_touserdata(L, idx);
  else return nullptr;
  auto* b = static_cast<ObjectBox*>(p);
  return b && b->tag == TagFor(b) && b->kind == BoxKind::Object ? b : nullptr;
}
template <class Box>
Box* ToBoxOf(lua_State* L, int idx, BoxKind kind) {
  BoxHeader* h = ToBox(L, idx);
  return h && h->kind == kind ? static_cast<Box*>(h) : nullptr;
}

// chain[d] is the ancestor of `cls` at depth d (chain[cls->depth] == cls); made once per class.
const engine::ClassInfo* const* ChainOf(const engine::ClassInfo& cls);

// One comparison however deep the class is below `target`.
inline bool IsA(const ObjectBox* box, const engine::ClassInfo& target) {
  return target.depth <= box->cls->depth && box->chain[target.depth] == &target;
}

// ---------------------------------------------------------------------------------------------------
// Per-state context
// ---------------------------------------------------------------------------------------------------
// Registry references of one exported class. tables[]: methods, getters, setters (instance members),
// statics (the global type table itself), static getters, static setters, and the static properties
// scripts may keep (name -> true when kept as a field of the type table, false when kept in its
// cache table because writes must still reach the host; see KeptStatics).
struct ClassRecord {
  enum { kMethods, kGetters, kSetters, kStatics, kStaticGetters, kStaticSetters, kStaticKept, kTables };
  int metatable = LUA_NOREF;  // of instances
  int ctor = LUA_NOREF;       // engine object classes: the FFI type whose instances are the boxes
  int tables[kTables] = {LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF};
};

using OutputListener = std::function<void(std::string_view)>;

// Owned through shared pointers by the server, by every Lua callback held in C++ and by every running
// coroutine, so that closing the state while Lua is on the C stack is deferred until it has returned.
class Context {
 public:
  explicit Context(lua_State* L);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  lua_State* L;
  bool closed = false;  // no Lua code runs any more; the state goes once the last entry returns
  bool cdataObjects = true;  // engine objects as FFI cdata (== nil when destroyed) or as userdata
  int depth = 0;        // host entries into Lua on the C stack
  size_t allocations = 0;  // Lua allocator calls, for tests and benchmarks
  std::weak_ptr<Context> self;

  // Registry references made at start-up.
  int objectCache = LUA_NOREF, plainCache = LUA_NOREF, classOfTable = LUA_NOREF;
  int traceback = LUA_NOREF, tostring = LUA_NOREF, makeIndex = LUA_NOREF, makeNewIndex = LUA_NOREF;
  int makeStaticIndex = LUA_NOREF, makeStaticNewIndex = LUA_NOREF, int64New = LUA_NOREF,
      uint64New = LUA_NOREF;
  int bytesMeta = LUA_NOREF, taskMeta = LUA_NOREF, functionMeta = LUA_NOREF, objectEq = LUA_NOREF,
      makeObjectType = LUA_NOREF;
  int preludeTable = LUA_NOREF;  // the prelude's helpers and value type metatables
  int kept = LUA_NOREF;          // static values kept in Lua: holder table -> {name -> value}
  int keptNames = LUA_NOREF;     // holder table -> class name, for messages
  std::vector<int> valueMetas;   // metatable refs by ValueTypeIndex<V>() (LUA_NOREF: not exported)

  std::unordered_map<const engine::ClassInfo*, ClassRecord> classes;
  // The record for a dynamic class: its own or that of the nearest registered base.
  std::unordered_map<const engine::ClassInfo*, const ClassRecord*> recordFor;

  std::vector<std::pair<int, OutputListener>> printListeners, errorListeners;
  int nextListener = 1;
  int unreported = 0;  // > 0 while a chunk whose errors belong to its caller alone runs

  engine::Weak<engine::Component> taskHost;

  // Closes now, or once the last entry into Lua has returned.
  void Close();
  void ReportError(std::string_view text);
  void ReportPrint(std::string_view text);
  // Starts a frame task on the hidden component that hosts script coroutines (made on first use).
  engine::TaskHandle StartOnHost(engine::FrameTask task);

 private:
  friend class EntryGuard;
  void CloseNow();
  lua_Alloc baseAlloc_ = nullptr;
  void* baseUd_ = nullptr;
  static void* Alloc(void* ud, void* ptr, size_t oldSize, size_t newSize);
};

// Static property values kept in Lua tables (see docs/binding.md, Static properties). Every open
// state is listed; an announced static change (engine/StaticValue.h) drops what each state kept, and
// once a frame a script's assignment to a kept read-only field is undone and reported.
namespace KeptStatics {
void Open(Context& c);   // lists the state (after the prelude ran)
void Close(Context& c);  // before the state closes
void Drop(Context& c);   // this state forgets its kept values
void DropAll();          // every state forgets its kept values
void CheckAll();         // undoes and reports scripts' writes to kept read-only fields
// Kept values: called by the type tables' index functions with the value read (1); true when the
// value may be kept (numbers, strings, booleans, live objects, plain objects).
int Keepable(lua_State* L);
}  // namespace KeptStatics

// The context of a state (or of any of its coroutines): one call, no stack traffic.
inline Context& Ctx(lua_State* L) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  return *static_cast<Context*>(ud);
}

// Marks host code that runs Lua; a Close() during it is carried out when the outermost one ends.
class EntryGuard {
 public:
  explicit EntryGuard(Context& c) : c_(c) { ++c_.depth; }
  ~EntryGuard() {
    if (--c_.depth == 0 && c_.closed && c_.L) c_.CloseNow();
  }
  EntryGuard(const EntryGuard&) = delete;
  EntryGuard& operator=(const EntryGuard&) = delete;

 private:
  Context& c_;
};

// Checks in debug builds that a piece of binding code leaves the stack as it found it (+ `pushed`).
class StackGuard {
 public:
#ifndef NDEBUG
  explicit StackGuard(lua_State* L, int pushed = 0) : L_(L), expected_(lua_gettop(L) + pushed) {}
  ~StackGuard();
#else
  explicit StackGuard(lua_State*, int = 0) {}
#endif
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;

#ifndef NDEBUG
 private:
  lua_State* L_;
  int expected_;
#endif
};

// ---------------------------------------------------------------------------------------------------
// Errors. All of these raise a Lua error and never return; none may be called with C++ objects that
// need destruction alive in the calling frame.
// ---------------------------------------------------------------------------------------------------
// `level`: 1 when the failing C function was called by the script, 2 when a property accessor was
// reached through the type's index function. The member name is upvalue 1 of the running closure.
[[noreturn]] void RaiseDestroyed(lua_State* L, int level);
[[noreturn]] void RaiseBadSelf(lua_State* L, int level, const engine::ClassInfo& expected);
// `index` is the stack slot, `shown` the argument number the script sees (0 for a property value).
[[noreturn]] void RaiseBadArg(lua_State* L, int level, int index, int shown, const char* expected);
[[noreturn]] void RaiseNoOverload(lua_State* L, int level, int first);
[[noreturn]] void RaiseHostError(lua_State* L, int level);  // message on top of the stack
// A short description of the value at `idx` for messages ("number", "destroyed GameObject", ...).
std::string DescribeValue(lua_State* L, int idx);
const char* MemberName(lua_State* L);

// ---------------------------------------------------------------------------------------------------
// Pushing host values that need the context
// ---------------------------------------------------------------------------------------------------
void PushObject(lua_State* L, engine::Object* object);  // nil for null or destroyed
void PushSharedObject(lua_State* L, std::shared_ptr<engine::Object> object);
void PushPlain(lua_State* L, std::shared_ptr<void> owner, void* object, const engine::ClassInfo& cls);
BytesBox* PushNewBytes(lua_State* L, engine::Bytes bytes);
// A ByteArray that is `bytes` itself (writes change them); it keeps their owner alive.
BytesBox* PushSharedBytes(lua_State* L, std::shared_ptr<engine::Bytes> bytes);
void PushTask(lua_State* L, engine::TaskHandle task);
void PushInt64(lua_State* L, int64_t value);
void PushUInt64(lua_State* L, uint64_t value);
// Reads a 64-bit integer from a number, a boxed int64 or a decimal text; false if it is none of them.
bool ReadInt64(lua_State* L, int idx, int64_t& out);
bool IsInt64Like(lua_State* L, int idx);
// The __gc of userdata boxes and of object boxes.
int BoxGc(lua_State* L);
int ObjectGc(lua_State* L);
// IsNull(v): nil, or a destroyed object.
int IsNullFunction(lua_State* L);
// The class a type table (or a class name) stands for, or null.
const engine::ClassInfo* ClassFromValue(lua_State* L, int idx);
// Calls the function below its `nargs` arguments with a traceback handler; reports a failure.
bool ProtectedCall(lua_State* L, int nargs, int nresults, std::string* error = nullptr);

}  // namespace bind
