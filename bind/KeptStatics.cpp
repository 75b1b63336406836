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
// on different threads, so the list itself is locked. Both live to the very end of the process: an
// announcement may still come from a static object's destructor (a screen size set back, an engine).
std::mutex& StatesLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::vector<Context*>& States() {
  static auto* states = new std::vector<Context*>;
  return *states;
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

namespace {
// Forgets what `c` kept: everything, or (`all` false) only the fields a script assigned. Returns
// the names of read-only fields a script assigned, "Class.name", for the caller to report.
std::vector<std::string> ForgetKept(Context& c, bool all) {
  std::vector<std::string> assigned;
  ForEachHolder(c, [&](lua_State* L) {
    lua_pushnil(L);
    while (lua_next(L, -2)) {  // holder, values, name, value
      lua_pushvalue(L, -2);
      lua_rawget(L, -5);
      const bool intact = lua_rawequal(L, -1, -2) != 0;
      lua_pop(L, 2);
      if (!intact) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, c.keptNames);
        lua_pushvalue(L, -4);
        lua_rawget(L, -2);
        const char* cls = lua_tostring(L, -1);
        assigned.push_back(std::string(cls ? cls : "?") + "." + std::string(TextAt(L, -3)));
        lua_pop(L, 2);
      }
      if (all || !intact) Forget(L);
    }
  });
  return assigned;
}

// Forgets in every open state; the assigned read-only fields are reported once the list is let go,
// since an error listener may close a state.
void ForgetEverywhere(bool all) {
  std::vector<std::pair<Context*, std::vector<std::string>>> reports;
  {
    std::lock_guard lock(StatesLock());
    for (Context* c : States())
      if (auto assigned = ForgetKept(*c, all); !assigned.empty()) reports.emplace_back(c, std::move(assigned));
  }
  for (auto& [c, names] : reports) {
    {
      std::lock_guard lock(StatesLock());
      if (std::find(States().begin(), States().end(), c) == States().end()) continue;
    }
    for (const std::string& name : names)
      c->ReportError(name + " is read-only: a script assigned it; the host's value is back");
  }
}
}  // namespace

void Drop(Context& c) { ForgetKept(c, true); }

// A change announced: everything kept goes (a script's assignment to a kept read-only field is
// reported here too, or the next frame's check would never see it).
void DropAll() { ForgetEverywhere(true); }

void CheckAll() { ForgetEverywhere(false); }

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
