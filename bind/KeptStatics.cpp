// Static property values kept in Lua tables: the list of open states, dropping what they kept when the
// host announces a change, and the frame's check of kept read-only fields.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "bind/Lua.h"
#include "bind/Value.h"
#include "engine/Engine.h"
#include "engine/StaticValue.h"

namespace bind::KeptStatics {

namespace {
// Open states. Lua runs on the frame loop only, but engines (and their loops) may follow one another
// on different threads, so the list itself is locked.
std::mutex& StatesLock() {
  static std::mutex lock;
  return lock;
}
std::vector<Context*>& States() {
  static std::vector<Context*> states;
  return states;
}

// Calls `visit(L)` with kept, then each holder table and its values on the stack (holder at -2, values
// at -1); `visit` leaves the stack as it found it.
template <class Visit>
void ForEachHolder(Context& c, Visit visit) {
  lua_State* L = c.L;
  if (!L || c.kept == LUA_NOREF || !lua_checkstack(L, 8)) return;
  StackGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.kept);
  lua_pushnil(L);
  while (lua_next(L, -2)) {  // kept, holder, values
    visit(L);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

// Forgets the kept value whose name is at -1, in the holder at -3 and the values table at -2. Only
// existing keys are set to nil: no allocation, safe during a traversal.
void Forget(lua_State* L) {
  lua_pushvalue(L, -1);
  lua_pushnil(L);
  lua_rawset(L, -5);
  lua_pushvalue(L, -1);
  lua_pushnil(L);
  lua_rawset(L, -4);
}

// Engines whose frame loop runs CheckAll after the updates (one hook per engine, added on first need).
struct CheckHook {
  bool added = false;
};
void EnsureCheckHook() {
  engine::Engine* e = engine::Engine::TryCurrent();
  if (!e) return;
  CheckHook& hook = e->Slot<CheckHook>();
  if (hook.added) return;
  hook.added = true;
  e->AddAfterUpdateHook(&CheckAll);
}
}  // namespace

void Open(Context& c) {
  engine::SetStaticChangeListener(&DropAll);
  std::lock_guard lock(StatesLock());
  States().push_back(&c);
}

void Close(Context& c) {
  std::lock_guard lock(StatesLock());
  std::erase(States(), &c);
}

void Drop(Context& c) {
  ForEachHolder(c, [](lua_State* L) {
    lua_pushnil(L);
    while (lua_next(L, -2)) {  // holder, values, name, value
      lua_pop(L, 1);
      Forget(L);
    }
  });
}

void DropAll() {
  std::lock_guard lock(StatesLock());
  for (Context* c : States()) Drop(*c);
}

void CheckAll() {
  std::vector<Context*> states;
  {
    std::lock_guard lock(StatesLock());
    states = States();
  }
  for (Context* c : states) {
    {
      // An error listener of an earlier state may have closed this one.
      std::lock_guard lock(StatesLock());
      if (std::find(States().begin(), States().end(), c) == States().end()) continue;
    }
    std::vector<std::string> undone;
    ForEachHolder(*c, [&](lua_State* L) {
      lua_pushnil(L);
      while (lua_next(L, -2)) {  // holder, values, name, value
        lua_pushvalue(L, -2);
        lua_rawget(L, -5);
        const bool intact = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        if (intact) continue;
        // A script assigned the field; the next read asks the host again.
        lua_rawgeti(L, LUA_REGISTRYINDEX, c->keptNames);
        lua_pushvalue(L, -4);
        lua_rawget(L, -2);
        const char* cls = lua_tostring(L, -1);
        undone.push_back(std::string(cls ? cls : "?") + "." + std::string(TextAt(L, -3)));
        lua_pop(L, 2);
        Forget(L);
      }
    });
    for (const std::string& name : undone)
      c->ReportError(name + " is read-only: a script assigned it; the host's value is back");
  }
}

int Keepable(lua_State* L) {
  bool keep = false;
  switch (lua_type(L, 1)) {
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING: keep = true; break;
    default:
      if (ObjectBox* b = ToObjectBox(L, 1)) {
        if (engine::Object* o = b->ref.get()) {
          o->AnnounceDestruction();  // a destroyed object must not stay behind as a field
          keep = true;
        }
      } else if (BoxHeader* h = ToBox(L, 1)) {
        keep = h->kind == BoxKind::Plain;
      }
  }
  if (keep) EnsureCheckHook();
  lua_pushboolean(L, keep ? 1 : 0);
  return 1;
}

}  // namespace bind::KeptStatics
