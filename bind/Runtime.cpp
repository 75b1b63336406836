// The untyped core of the binding layer: the per-state context, pushing boxes, 64-bit integers,
// protected calls and the error messages.
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "bind/Callback.h"
#include "bind/Lua.h"
#include "bind/Value.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace bind {

namespace {
// Hosts the frame tasks of script coroutines; lives as long as the state, across scene loads.
class LuaCoroutineHost : public engine::Component {
  REDOUBT_HOST_CLASS(LuaCoroutineHost, Component)
 public:
  template <class D>
  static void Declare(D&) {}
};
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Context
// ---------------------------------------------------------------------------------------------------
Context::Context(lua_State* state) : L(state) {
  // The state's own allocator is kept because Alloc forwards to it. From here on the state holds a
  // pointer to this Context, so the Context must neither move nor go away until lua_close has
  // freed the last block.
  baseAlloc_ = lua_getallocf(L, &baseUd_);
  lua_setallocf(L, &Context::Alloc, this);
}

// Closes whatever depth says, unlike Close. After an earlier CloseNow, L is null and nothing is
// left to do.
Context::~Context() {
  closed = true;
  if (L) CloseNow();
}

void* Context::Alloc(void* ud, void* ptr, size_t oldSize, size_t newSize) {
  auto* c = static_cast<Context*>(ud);
  // Counts calls, not live blocks: resizing a block or freeing it (newSize 0) adds to the number
  // too.
  ++c->allocations;
  return c->baseAlloc_(c->baseUd_, ptr, oldSize, newSize);
}

// Sets closed at once, which stops LuaFunction from handing out its function, but puts lua_close
// off while depth is not zero, since the state must not be freed beneath a call that still uses
// it.
void Context::Close() {
  closed = true;
  if (L && depth == 0) CloseNow();
}

void Context::CloseNow() {
  // Script coroutines hold thread references; end them while the state still exists.
  if (engine::Component* host = taskHost.get()) {
    host->StopAllTasks();
    if (engine::GameObject* go = host->gameObject()) engine::Object::DestroyImmediate(go);
  }
  taskHost.reset();
  KeptStatics::Close(*this);
  // L is cleared after lua_close, so finalizers run with it still set. Both callers have set
  // closed by then, so a LuaFunction destroyed by a finalizer does not call luaL_unref on a
  // registry that is being torn down.
  lua_State* state = L;
  lua_close(state);
  L = nullptr;
}

void Context::ReportError(std::string_view text) {
  if (unreported > 0) return;
  engine::Log::Error(text);
  // Loops over a copy, so a listener may add or remove listeners without upsetting the loop. One
  // removed during the loop still gets this text.
  auto listeners = errorListeners;
  for (auto& [token, listener] : listeners) listener(text);
}

void Context::ReportPrint(std::string_view text) {
  engine::Log::Info(text);
  auto listeners = printListeners;
  for (auto& [token, listener] : listeners) listener(text);
}

// Makes a host whenever taskHost yields none, so the object appears with the first task rather
// than with the state. Without a host or a way to make one it throws, and the task is not started.
engine::TaskHandle Context::StartOnHost(engine::FrameTask task) {
  engine::Component* host = taskHost.get();
  if (!host) {
    if (!engine::Engine::TryCurrent()) throw std::runtime_error("frame tasks need a running engine");
    engine::GameObject* go = engine::GameObject::Create("[Lua coroutines]");
    engine::Object::DontDestroyOnLoad(go);
    host = go->AddComponent<LuaCoroutineHost>();
    if (!host) throw std::runtime_error("cannot host script coroutines");
    taskHost = host;
  }
  return host->StartTask(std::move(task));
}

#ifndef NDEBUG
StackGuard::~StackGuard() {
  // An exception in flight may leave extra values on the stack by design, so the check is skipped
  // while unwinding.
  if (lua_gettop(L_) != expected_ && !std::uncaught_exceptions()) {
    engine::Log::Error("Lua stack unbalanced in the binding layer: " + std::to_string(lua_gettop(L_)) +
                       " instead of " + std::to_string(expected_));
    std::abort();
  }
}
#endif

// ---------------------------------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------------------------------
const char* MemberName(lua_State* L) {
  // Relies on upvalue 1 of the running C function being its name, as PushFunctionHolder arranges
  // with "host function".
  const char* name = lua_tostring(L, lua_upvalueindex(1));
  return name ? name : "?";
}

namespace {
// Expects the message on top of the stack. The position text is pushed above it, moved below it
// and joined, giving position first and message second.
[[noreturn]] void RaiseWithWhere(lua_State* L, int level) {
  luaL_where(L, level);
  lua_insert(L, -2);
  lua_concat(L, 2);
  lua_error(L);
  std::abort();  // lua_error does not return
}
}  // namespace

std::string DescribeValue(lua_State* L, int idx) {
  if (ObjectBox* b = ToObjectBox(L, idx))
    return b->ref.get() ? std::string(b->cls->name) : "destroyed " + std::string(b->cls->name);
  if (BoxHeader* h = ToBox(L, idx)) {
    switch (h->kind) {
      case BoxKind::Object: break;
      case BoxKind::Plain: return std::string(h->cls->name);
      case BoxKind::Bytes: return "ByteArray";
      case BoxKind::Task: return "FrameTask";
    }
  }
  // Restricted to tables because ClassFromValue also accepts class names: without the test, the
  // string "GameObject" would be reported as a class instead of a string.
  if (const engine::ClassInfo* cls = lua_type(L, idx) == LUA_TTABLE ? ClassFromValue(L, idx) : nullptr)
    return "class " + std::string(cls->name);
  if (lua_type(L, idx) == LUA_TNONE) return "no value";
  return luaL_typename(L, idx);
}

void RaiseDestroyed(lua_State* L, int level) {
  lua_pushfstring(L, "cannot use an object after it was destroyed (%s)", MemberName(L));
  RaiseWithWhere(L, level);
}

void RaiseBadSelf(lua_State* L, int level, const engine::ClassInfo& expected) {
  {
    // The inner block ends the strings' lives before the raise: lua_error may leave by a long
    // jump, which runs no destructors. The message survives because lua_pushfstring copies the
    // text into Lua.
    std::string got = DescribeValue(L, 1);
    std::string name(expected.name);
    lua_pushfstring(L, "bad self for %s (%s expected, got %s; call methods with ':')", MemberName(L), name.c_str(),
                    got.c_str());
  }
  RaiseWithWhere(L, level);
}

// index is the stack slot to describe, shown the number the script author reads. They may differ:
// index 2 with shown 1 describes slot 2 but says "bad argument #1". A shown of 0 stands for an
// assigned value, which has no number.
void RaiseBadArg(lua_State* L, int level, int index, int shown, const char* expected) {
  {
    std::string got = DescribeValue(L, index);
    if (shown == 0) lua_pushfstring(L, "bad value for %s (%s expected, got %s)", MemberName(L), expected, got.c_str());
    else lua_pushfstring(L, "bad argument #%d to '%s' (%s expected, got %s)", shown, MemberName(L), expected, got.c_str());
  }
  RaiseWithWhere(L, level);
}

void RaiseNoOverload(lua_State* L, int level, int first) {
  {
    std::string types;
    // Joins slots first to top, so a number and a nil read "(number, nil)"; with no arguments the
    // list is empty and reads "()".
    for (int i = first; i <= lua_gettop(L); ++i) types += (types.empty() ? "" : ", ") + DescribeValue(L, i);
    lua_pushfstring(L, "no overload of '%s' takes (%s)", MemberName(L), types.c_str());
  }
  RaiseWithWhere(L, level);
}

void RaiseHostError(lua_State* L, int level) { RaiseWithWhere(L, level); }

// ---------------------------------------------------------------------------------------------------
// Pushing boxes
// ---------------------------------------------------------------------------------------------------
namespace {
// Leaves the new userdata on top of the stack. The returned pointer is good while Lua can still
// reach that userdata, so callers fill in the box before popping it.
template <class Box>
Box* NewBox(lua_State* L, BoxKind kind, const engine::ClassInfo* cls, int metaRef) {
  auto* box = new (lua_newuserdata(L, sizeof(Box))) Box{};
  box->tag = TagFor(box);
  box->kind = kind;
  box->cls = cls;
  lua_rawgeti(L, LUA_REGISTRYINDEX, metaRef);
  lua_setmetatable(L, -2);
  return box;
}

}  // namespace

// Entry d of the array is the ancestor at depth d, with the root at 0 and the class itself last. A
// class of depth 2 gets three entries. The arrays are separate heap blocks, so boxes can keep the
// pointer while the map grows.
const engine::ClassInfo* const* ChainOf(const engine::ClassInfo& cls) {
  // Class records live for the process, so their chains do too. Frame loop only.
  static std::unordered_map<const engine::ClassInfo*, std::unique_ptr<const engine::ClassInfo*[]>> chains;
  auto& chain = chains[&cls];
  if (!chain) {
    chain = std::make_unique<const engine::ClassInfo*[]>(static_cast<size_t>(cls.depth) + 1);
    for (const engine::ClassInfo* k = &cls; k; k = k->base) chain[static_cast<size_t>(k->depth)] = k;
  }
  return chain.get();
}

namespace {
// Climbs from the class to its nearest exported ancestor, so an object of an unexported class
// appears to scripts as that ancestor. The answer is remembered as a pointer into c.classes and
// holds while that record stays in place.
const ClassRecord* RecordFor(Context& c, const engine::ClassInfo& cls) {
  if (auto it = c.recordFor.find(&cls); it != c.recordFor.end()) return it->second;
  const ClassRecord* rec = nullptr;
  for (const engine::ClassInfo* k = &cls; k && !rec; k = k->base)
    if (auto it = c.classes.find(k); it != c.classes.end()) rec = &it->second;
  if (!rec) throw std::logic_error("no exported base class for " + std::string(cls.name));
  c.recordFor.emplace(&cls, rec);
  return rec;
}
}  // namespace

void PushObject(lua_State* L, engine::Object* object) {
  if (!object || object->IsDestroyed()) {
    lua_pushnil(L);
    return;
  }
  Context& c = Ctx(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.objectCache);
  int id = object->GetInstanceID();
  lua_rawgeti(L, -1, id);
  // The instance id alone is not proof: the cached box must still refer to this very object.
  // Otherwise it is popped and replaced below. Reusing the box gives scripts one identity per
  // object.
  if (ObjectBox* held = ToObjectBox(L, -1); held && held->ref.get() == object) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  const engine::ClassInfo& cls = object->GetClass();
  const ClassRecord* rec = RecordFor(c, cls);
  void* memory;
  if (c.cdataObjects) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, rec->ctor);
    lua_call(L, 0, 1);  // a zero-filled box of the class's FFI type
    memory = const_cast<void*>(lua_topointer(L, -1));
  } else {
    memory = lua_newuserdata(L, sizeof(ObjectBox));
    lua_rawgeti(L, LUA_REGISTRYINDEX, rec->metatable);
    lua_setmetatable(L, -2);
  }
  // Both kinds of memory are filled the same way from here. The weak reference means that the box
  // does not keep the object alive; PushSharedObject adds an owner for that.
  auto* box = new (memory) ObjectBox{};
  box->tag = TagFor(box);
  box->kind = BoxKind::Object;
  box->cls = &cls;
  box->ref = engine::Weak<engine::Object>(object);
  box->chain = ChainOf(cls);
  lua_pushvalue(L, -1);
  lua_rawseti(L, -3, id);
  lua_remove(L, -2);
}

void PushSharedObject(lua_State* L, std::shared_ptr<engine::Object> object) {
  PushObject(L, object.get());
  // A box first pushed without an owner gains one here, and one that has an owner keeps it. A null
  // or destroyed object was pushed as nil, so there is no box to change.
  if (ObjectBox* box = ToObjectBox(L, -1); box && !box->owner) box->owner = std::move(object);
}

void PushPlain(lua_State* L, std::shared_ptr<void> owner, void* object, const engine::ClassInfo& cls) {
  Context& c = Ctx(L);
  auto it = c.classes.find(&cls);
  // Thrown before anything is pushed, so the caller's stack is unchanged.
  if (it == c.classes.end()) throw std::logic_error("class " + std::string(cls.name) + " is not exported to Lua");
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.plainCache);
  lua_pushlightuserdata(L, object);
  lua_rawget(L, -2);
  // The class is compared as well as the address, because an object and its first member can share
  // one address. On a hit the owner passed in is dropped, since the box already has its own.
  if (auto* held = ToBoxOf<PlainBox>(L, -1, BoxKind::Plain); held && held->object == object && held->cls == &cls) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  auto* box = NewBox<PlainBox>(L, BoxKind::Plain, &cls, it->second.metatable);
  box->owner = std::move(owner);
  box->object = object;
  lua_pushlightuserdata(L, object);
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
}

BytesBox* PushNewBytes(lua_State* L, engine::Bytes bytes) {
  auto* box = NewBox<BytesBox>(L, BoxKind::Bytes, nullptr, Ctx(L).bytesMeta);
  box->own = std::move(bytes);
  return box;
}

BytesBox* PushSharedBytes(lua_State* L, std::shared_ptr<engine::Bytes> bytes) {
  auto* box = NewBox<BytesBox>(L, BoxKind::Bytes, nullptr, Ctx(L).bytesMeta);
  // The box shares the host's buffer instead of taking over its contents as PushNewBytes does.
  box->shared = std::move(bytes);
  return box;
}

void PushTask(lua_State* L, engine::TaskHandle task) {
  // An empty handle becomes nil, the mirror of Value<TaskHandle>::Get, which reads nil as an empty
  // handle.
  if (!task) {
    lua_pushnil(L);
    return;
  }
  NewBox<TaskBox>(L, BoxKind::Task, nullptr, Ctx(L).taskMeta)->task = std::move(task);
}

// ---------------------------------------------------------------------------------------------------
// 64-bit integers
// ---------------------------------------------------------------------------------------------------
namespace {
// Up to 2^53 a double holds each integer exactly; 2^53 + 1 would already round to 2^53.
constexpr int64_t kExact = int64_t{1} << 53;

// Passes the value as two 32-bit halves, which doubles hold exactly: value = hi * 2^32 + lo. For
// 2^53 + 1 that is 2097152 and 1; for -2^53 - 1 it is -2097153 and 4294967295, as the shift keeps
// the sign in hi.
void PushBoxed(lua_State* L, int ref, double hi, double lo) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_pushnumber(L, hi);
  lua_pushnumber(L, lo);
  lua_call(L, 2, 1);
}

bool ParseInteger(std::string_view text, int64_t& out) {
  bool unsignedForm = false;
  // ULL must be tested before LL, which it also ends with: "5ULL" would otherwise be cut to "5U"
  // and refused.
  if (text.ends_with("ULL")) {
    text.remove_suffix(3);
    unsignedForm = true;
  } else if (text.ends_with("LL")) {
    text.remove_suffix(2);
  }
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  if (unsignedForm) {
    uint64_t u = 0;
    auto r = std::from_chars(text.data(), end, u);
    if (r.ec != std::errc() || r.ptr != end) return false;
    // Keeps the bits, so 18446744073709551615ULL is stored as -1 and the unsigned Value casts it
    // back.
    out = static_cast<int64_t>(u);
    return true;
  }
  // The whole text must be used up: "12.5" stops at the point and is refused. out may have been
  // written by then, so it counts only when the result is true.
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}
}  // namespace

void PushInt64(lua_State* L, int64_t v) {
  if (v >= -kExact && v <= kExact) lua_pushnumber(L, static_cast<lua_Number>(v));
  else PushBoxed(L, Ctx(L).int64New, static_cast<double>(v >> 32), static_cast<double>(static_cast<uint32_t>(v)));
}

void PushUInt64(lua_State* L, uint64_t v) {
  if (v <= static_cast<uint64_t>(kExact)) lua_pushnumber(L, static_cast<lua_Number>(v));
  else PushBoxed(L, Ctx(L).uint64New, static_cast<double>(v >> 32), static_cast<double>(static_cast<uint32_t>(v)));
}

bool ReadInt64(lua_State* L, int idx, int64_t& out) {
  int t = lua_type(L, idx);
  if (t == LUA_TNUMBER) {
    double d = lua_tonumber(L, idx);
    if (!(d > -9.3e18 && d < 9.3e18)) return false;
    out = static_cast<int64_t>(d);
    return true;
  }
  if (t == LUA_TSTRING) return ParseInteger(TextAt(L, idx), out);
  if (t != kTypeCData) return false;
  // Boxed integers print as 123LL / 123ULL; that is the one exact way out through the C API.
  lua_rawgeti(L, LUA_REGISTRYINDEX, Ctx(L).tostring);
  lua_pushvalue(L, idx);
  lua_call(L, 1, 1);
  size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  // Cdata that is not a 64-bit integer prints as other text and fails here. The view points into
  // the Lua string, so it is parsed before the pop.
  bool ok = s && ParseInteger(std::string_view(s, n), out);
  lua_pop(L, 1);
  return ok;
}

bool IsInt64Like(lua_State* L, int idx) {
  int64_t ignored = 0;
  int t = lua_type(L, idx);
  return (t == LUA_TSTRING || t == kTypeCData || t == LUA_TNUMBER) && ReadInt64(L, idx, ignored);
}

// ---------------------------------------------------------------------------------------------------
// Protected calls and Lua functions held by the host
// ---------------------------------------------------------------------------------------------------
bool ProtectedCall(lua_State* L, int nargs, int nresults, std::string* error) {
  Context& c = Ctx(L);
  int fn = lua_gettop(L) - nargs;
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.traceback);
  lua_insert(L, fn);
  int status = lua_pcall(L, nargs, nresults, fn);
  lua_remove(L, fn);
  if (status == 0) return true;
  const char* msg = lua_tostring(L, -1);
  // Copied before the pop, after which Lua may collect the string.
  std::string text = msg ? msg : "(error object is not a string)";
  lua_pop(L, 1);
  c.ReportError(text);
  if (error) *error = std::move(text);
  return false;
}

// The registry reference keeps the function from being collected. Locking self keeps the Context
// alive too, so closed and L can still be read after the state itself is gone.
LuaFunction::LuaFunction(lua_State* L, int idx) : context_(Ctx(L).self.lock()) {
  lua_pushvalue(L, idx);
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaFunction::~LuaFunction() {
  if (context_ && !context_->closed && context_->L) luaL_unref(context_->L, LUA_REGISTRYINDEX, ref_);
}

// Returns null with nothing pushed once the context is closed, so callers must test the result.
// Otherwise the function is on top of the context's own L, which need not be the coroutine it came
// from.
lua_State* LuaFunction::PushFunction() const {
  if (!context_ || context_->closed || !context_->L) return nullptr;
  lua_rawgeti(context_->L, LUA_REGISTRYINDEX, ref_);
  return context_->L;
}

// Does not look at closed: L must be open and belong to the same state, as ref_ means nothing in
// another registry.
void LuaFunction::PushTo(lua_State* L) const { lua_rawgeti(L, LUA_REGISTRYINDEX, ref_); }

namespace {
int CallHolder(lua_State* L) {
  auto* holder = *static_cast<FunctionHolderBase**>(lua_touserdata(L, lua_upvalueindex(2)));
  return holder->Call(L);
}
}  // namespace

void PushFunctionHolder(lua_State* L, std::unique_ptr<FunctionHolderBase> holder) {
  // The order of pushes sets the upvalues: the name becomes 1, for MemberName, and the slot 2, for
  // CallHolder. The slot is allocated before release() gives up the holder.
  lua_pushliteral(L, "host function");
  auto** slot = static_cast<FunctionHolderBase**>(lua_newuserdata(L, sizeof(FunctionHolderBase*)));
  *slot = holder.release();
  lua_rawgeti(L, LUA_REGISTRYINDEX, Ctx(L).functionMeta);
  lua_setmetatable(L, -2);
  lua_pushcclosure(L, &CallHolder, 2);
}

// ---------------------------------------------------------------------------------------------------
// Value types
// ---------------------------------------------------------------------------------------------------
namespace detail {
// Numbers are handed out per process in order of first use, so a type has the same index in each
// state but not necessarily in each run.
size_t NextValueTypeIndex() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1);
}

int ValueMeta(lua_State* L, size_t index, std::string_view name) {
  const auto& metas = Ctx(L).valueMetas;
  // Both tests are needed. If the first type exported into a state has index 3, the list grows to
  // four entries and 0 to 2 hold LUA_NOREF.
  if (index < metas.size() && metas[index] != LUA_NOREF) return metas[index];
  throw std::logic_error("value type " + std::string(name) + " is not exported to Lua");
}

int MakeValueType(lua_State* L, std::string_view name, const std::string_view* fields, const float* defaults, size_t n) {
  StackGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, Ctx(L).preludeTable);
  lua_pushlstring(L, name.data(), name.size());
  lua_rawget(L, -2);
  // Without a prelude type of this name, PlainValueType is called with the name, the field names
  // and the defaults. The two lists run in parallel from 1: fields x and y with defaults of 0 give
  // {"x", "y"} and {0, 0}.
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_getfield(L, -1, "PlainValueType");
    lua_pushlstring(L, name.data(), name.size());
    lua_createtable(L, static_cast<int>(n), 0);
    lua_createtable(L, static_cast<int>(n), 0);
    for (size_t i = 0; i < n; ++i) {
      lua_pushlstring(L, fields[i].data(), fields[i].size());
      lua_rawseti(L, -3, static_cast<int>(i + 1));
      lua_pushnumber(L, static_cast<lua_Number>(defaults[i]));
      lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_call(L, 3, 1);
  }
  // Drops the prelude table from under the result; luaL_ref then pops the result itself, which
  // balances the stack for the guard.
  lua_remove(L, -2);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}
}  // namespace detail

}  // namespace bind
