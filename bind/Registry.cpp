// The untyped halves of class registration: lookup tables, metatables and global names.
#include <initializer_list>
#include <string>

#include "bind/Class.h"
#include "bind/Lua.h"
#include "bind/Surface.h"
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace bind {

namespace {
// Sets the value on top as a global; "Outer.Inner" nests it in the table Outer (rawset: type tables
// guard their fields).
void SetGlobalPath(lua_State* L, std::string_view name) {
  // The value on top is consumed on both paths below, hence the expected stack change of -1.
  StackGuard guard(L, -1);
  // The split is at the last dot: "Outer.Inner" gives "Outer" and "Inner". The outer part is
  // looked up as one global, so the outer type has to be exported before anything nested in it.
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string outer(name.substr(0, dot));
    lua_getglobal(L, outer.c_str());
    if (lua_type(L, -1) == LUA_TTABLE) {
      std::string inner(name.substr(dot + 1));
      lua_pushlstring(L, inner.data(), inner.size());
      // Index -3 is the caller's value, now below the outer table and the key.
      lua_pushvalue(L, -3);
      lua_rawset(L, -3);
      lua_pop(L, 2);
      return;
    }
    // There is no table of the outer name: dropping what was found puts the value back on top, and
    // it becomes a global whose name contains the dot, reachable as _G["Outer.Inner"].
    lua_pop(L, 1);
  }
  std::string full(name);
  lua_setglobal(L, full.c_str());
}

// Copies every entry without metamethods, replacing equal keys in `to`. Both indices must be
// absolute, because the loop pushes onto the stack while it uses them.
void CopyTable(lua_State* L, int from, int to) {
  lua_pushnil(L);
  while (lua_next(L, from)) {
    // lua_next needs the key left on the stack to go on, while lua_rawset pops a key and a value.
    // The copy is moved under the value, so the original key survives the store.
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, to);
  }
}

// Follows the base links to the root and compares addresses. The answer decides in EndClass which
// finalizer the class gets, and whether it has `__eq` and may have an FFI type.
bool IsEngineObjectClass(const engine::ClassInfo& info) {
  const engine::ClassInfo* root = &info;
  while (root->base) root = root->base;
  return root == &engine::Object::StaticClass();
}

// The name travels as upvalue 1, so one C function can serve many classes or members and still say
// which one it was called for; ClassToString returns it directly.
void PushNamedClosure(lua_State* L, const std::string& name, lua_CFunction f) {
  lua_pushlstring(L, name.data(), name.size());
  lua_pushcclosure(L, f, 1);
}

}  // namespace

// Finalizer for classes that do not descend from engine::Object. Lua owns the memory of the box,
// so only the destructor runs here, in place; a value that is no box is ignored.
int BoxGc(lua_State* L) {
  BoxHeader* h = ToBox(L, 1);
  if (!h) return 0;
  // The kind in the header selects the concrete type, so that the destructor matching the box is
  // the one called.
  switch (h->kind) {
    case BoxKind::Object: break;  // object classes have ObjectGc
    case BoxKind::Plain: static_cast<PlainBox*>(h)->~PlainBox(); break;
    case BoxKind::Bytes: static_cast<BytesBox*>(h)->~BytesBox(); break;
    case BoxKind::Task: static_cast<TaskBox*>(h)->~TaskBox(); break;
  }
  h->tag = 0;  // a resurrected userdata is no box any more
  return 0;
}

// Finalizer for engine object boxes. EndClass hands the same metatable to the FFI type, so it
// serves cdata boxes as well as userdata. It destroys the box with its reference, not through any
// delete of the engine object.
int ObjectGc(lua_State* L) {
  if (ObjectBox* b = ToObjectBox(L, 1)) {
    b->~ObjectBox();
    b->tag = 0;
  }
  return 0;
}

// True for a missing argument, nil, or an object box whose reference no longer yields an object.
// Any other value, such as a number or a plain table, gives false.
int IsNullFunction(lua_State* L) {
  bool null = lua_isnoneornil(L, 1);
  if (ObjectBox* b = ToObjectBox(L, 1)) null = b->ref.get() == nullptr;
  lua_pushboolean(L, null ? 1 : 0);
  return 1;
}

namespace {

int BoxToString(lua_State* L) {
  BoxHeader* h = ToBox(L, 1);
  if (ObjectBox* b = ToObjectBox(L, 1)) {
    // lua_pushfstring reads %s as zero-terminated text, so the class name is copied into a
    // std::string first.
    std::string cls(b->cls->name);
    if (engine::Object* o = b->ref.get()) {
      std::string name = o->name();
      // A component without a name of its own shows its game object's: on an object called
      // "Player" it prints "Player (ClassName)".
      if (auto* c = dynamic_cast<engine::Component*>(o); c && name.empty() && c->gameObject()) name = c->gameObject()->name();
      lua_pushfstring(L, "%s (%s)", name.c_str(), cls.c_str());
    } else lua_pushfstring(L, "destroyed (%s)", cls.c_str());
  } else if (h && h->kind == BoxKind::Plain) {
    std::string cls(h->cls->name);
    lua_pushfstring(L, "%s: %p", cls.c_str(), static_cast<PlainBox*>(h)->object);
  } else {
    // The remaining cases, among them Bytes and Task boxes, show only their Lua type name.
    lua_pushstring(L, luaL_typename(L, 1));
  }
  return 1;
}

int ClassToString(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  return 1;
}

// Stands in as `__call` when a class is exported without a constructor, so that calling its type
// table raises an error naming the class.
int NoConstructor(lua_State* L) {
  lua_pushfstring(L, "%s has no constructor for scripts", MemberName(L));
  RaiseHostError(L, 1);
}
}  // namespace

namespace detail {

// The answer holds for this state only, since the class records live in its Context.
bool IsExported(lua_State* L, const engine::ClassInfo& info) { return Ctx(L).classes.count(&info) > 0; }

// Opens a class: pushes its lookup tables, each filled with the base's entries, and returns the
// index of the first. The caller then adds members with PutMember and PutKept and closes with
// EndClass, which takes the tables off again. The base must be exported first; otherwise the class
// starts empty. Members added to the base later do not reach a class already copied from it.
int BeginClass(lua_State* L, const engine::ClassInfo& info) {
  Context& c = Ctx(L);
  // A kept value copied along would be an ordinary field of the derived table, which has no entry
  // in the prelude's `kept` list for it, so emptying the holders would leave it stale.
  KeptStatics::Drop(c);  // the base's type table is copied below: without values kept from it
  // With 3 values already on the stack, `first` is 4 and table k stands at 4 + k.
  int first = lua_gettop(L) + 1;
  const ClassRecord* base = nullptr;
  if (info.base)
    if (auto it = c.classes.find(info.base); it != c.classes.end()) base = &it->second;
  for (int k = 0; k < ClassRecord::kTables; ++k) {
    lua_newtable(L);
    if (base) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, base->tables[k]);
      // Copying flattens the inheritance: an inherited member is found in a single lookup, and a
      // member put later under the same name replaces the base's entry as an override.
      CopyTable(L, lua_gettop(L), first + k);
      lua_pop(L, 1);
    }
  }
  return first;
}

// Stores `f` under its short name, while the closure carries the qualified one ("Class.member").
// `table` must be an absolute index, as two values are pushed before the store.
void PutMember(lua_State* L, int table, const engine::ClassInfo& info, std::string_view name, lua_CFunction f) {
  std::string qualified = std::string(info.name) + "." + std::string(name);
  lua_pushlstring(L, name.data(), name.size());
  PushNamedClosure(L, qualified, f);
  lua_rawset(L, table);
}

// The presence of the key marks the static getter as kept; the boolean says where. True keeps the
// value as a field of the type table, false in the cache behind it, so that writes still reach
// `__newindex`. False is not nil, so it counts as marked too.
void PutKept(lua_State* L, int table, std::string_view name, bool readOnly) {
  lua_pushlstring(L, name.data(), name.size());
  lua_pushboolean(L, readOnly ? 1 : 0);
  lua_rawset(L, table);
}

// Closes what BeginClass opened: builds the instance metatable and the metatable of the type
// table, publishes the type under its global name and records everything in the Context. The
// lookup tables must be the topmost values on entry, because they are popped in reverse order at
// the end. A null `construct` means that scripts cannot create instances.
void EndClass(lua_State* L, const engine::ClassInfo& info, int first, lua_CFunction construct) {
  Context& c = Ctx(L);
  std::string name(info.name);
  const int methods = first + ClassRecord::kMethods, getters = first + ClassRecord::kGetters,
            setters = first + ClassRecord::kSetters, statics = first + ClassRecord::kStatics,
            staticGetters = first + ClassRecord::kStaticGetters, staticSetters = first + ClassRecord::kStaticSetters;
  // Calls a prelude factory held in the registry with the class name and the given tables, and
  // leaves its one result on top. The table indices are absolute, so the pushes in between do not
  // shift them.
  auto make = [&](int helper, std::initializer_list<int> tables) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, helper);
    lua_pushlstring(L, name.data(), name.size());
    for (int t : tables) lua_pushvalue(L, t);
    lua_call(L, 1 + static_cast<int>(tables.size()), 1);
  };

  // Instances.
  const bool object = IsEngineObjectClass(info);
  lua_newtable(L);
  make(c.makeIndex, {methods, getters, setters});
  lua_setfield(L, -2, "__index");
  make(c.makeNewIndex, {setters, getters});
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, object ? &ObjectGc : &BoxGc);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, &BoxToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushvalue(L, statics);
  lua_setfield(L, -2, "__class");
  if (object) {
    // Every object class gets this same function: Lua 5.1 calls `__eq` for two userdata only if
    // both metatables hold the same one, so boxes of different classes can still be compared.
    // Boxes of other classes get no `__eq` here.
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.objectEq);
    lua_setfield(L, -2, "__eq");
  }

  // The type table.
  lua_newtable(L);
  // The result is either a function or, if some kept property is writable, a cache table with its
  // own `__index`; Lua accepts both here. The type table itself is passed too, as read-only kept
  // values are stored in it.
  make(c.makeStaticIndex, {staticGetters, staticSetters, first + ClassRecord::kStaticKept, statics});
  lua_setfield(L, -2, "__index");
  make(c.makeStaticNewIndex, {staticSetters, staticGetters});
  lua_setfield(L, -2, "__newindex");
  PushNamedClosure(L, name, construct ? construct : &NoConstructor);
  lua_setfield(L, -2, "__call");
  PushNamedClosure(L, name, &ClassToString);
  lua_setfield(L, -2, "__tostring");
  if (info.base)
    if (auto it = c.classes.find(info.base); it != c.classes.end()) {
      // `__base` is set only if the base is exported in this state.
      lua_rawgeti(L, LUA_REGISTRYINDEX, it->second.tables[ClassRecord::kStatics]);
      lua_setfield(L, -2, "__base");
    }
  // From here on the type table is guarded. This pops its metatable, which leaves the instance
  // metatable on top for the steps below.
  lua_setmetatable(L, statics);

  // Maps the type table back to its ClassInfo, which is how ClassFromValue recognises a type
  // passed as an argument. Only the address is stored, so the ClassInfo has to outlive its use in
  // this state.
  lua_rawgeti(L, LUA_REGISTRYINDEX, c.classOfTable);
  lua_pushvalue(L, statics);
  lua_pushlightuserdata(L, const_cast<engine::ClassInfo*>(&info));
  lua_rawset(L, -3);
  lua_pop(L, 1);

  lua_pushvalue(L, statics);
  SetGlobalPath(L, name);

  ClassRecord rec;
  // Without cdata objects, or for a class outside the engine object tree, no FFI type is made and
  // `ctor` keeps its initial value.
  if (object && c.cdataObjects) {
    // The FFI type of this class's boxes: its metatable is the one just made.
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.makeObjectType);
    // The box size in 8-byte words, rounded up: 20 bytes give (20 + 7) / 8 = 3 words. The prelude
    // declares the struct as that many uint64_t, so a box always fits.
    lua_pushinteger(L, static_cast<lua_Integer>((sizeof(ObjectBox) + 7) / 8));
    // Index -3 is the instance metatable, below the factory function and the word count.
    lua_pushvalue(L, -3);
    lua_call(L, 2, 1);
    rec.ctor = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  // luaL_ref pops the value it stores, so the references are taken from the top down: the
  // metatable first, then the last lookup table back to the first. The stack is then as it was
  // before BeginClass.
  rec.metatable = luaL_ref(L, LUA_REGISTRYINDEX);
  for (int k = ClassRecord::kTables - 1; k >= 0; --k) rec.tables[k] = luaL_ref(L, LUA_REGISTRYINDEX);
  c.classes[&info] = rec;
  c.recordFor.clear();  // a newly exported class may be nearer to some dynamic class
}

}  // namespace detail

// Publishes an enum as a plain table from names to numbers, with no metatable. A nested name such
// as "Outer.Inner" lands in the outer type only if that one was exported before.
void ExportEnum(lua_State* L, const engine::EnumInfo& info) {
  StackGuard guard(L);
  lua_createtable(L, 0, static_cast<int>(info.values.size()));
  for (const auto& [name, value] : info.values) {
    lua_pushlstring(L, name.data(), name.size());
    lua_pushnumber(L, static_cast<lua_Number>(value));
    lua_rawset(L, -3);
  }
  // This consumes the table, which leaves the stack balanced for the guard.
  SetGlobalPath(L, info.name);
}

// Accepts a type table or a class name, and gives null for anything else. `idx` must be absolute:
// the mapping table is pushed before the value is read, which would shift a negative index.
const engine::ClassInfo* ClassFromValue(lua_State* L, int idx) {
  Context& c = Ctx(L);
  int t = lua_type(L, idx);
  if (t == LUA_TTABLE) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.classOfTable);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    // An unknown table yields nil here, which lua_touserdata turns into a null pointer, so
    // ordinary tables need no separate check.
    auto* info = static_cast<const engine::ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return info;
  }
  if (t == LUA_TSTRING) {
    std::string_view name = TextAt(L, idx);
    // A linear search over the classes exported in this state; the name must match in full,
    // including any outer part and upper or lower case.
    for (const auto& [info, rec] : c.classes)
      if (info->name == name) return info;
  }
  return nullptr;
}

}  // namespace bind

namespace bind {

// Lists the members a class adds or overrides, each with a label such as "method" or "readonly
// property"; none if no class of that name is exported. It works from the lookup tables, so
// inherited entries have to be told apart from own ones by comparing with the base.
std::optional<std::map<std::string, std::string>> ScriptMembers(lua_State* L, std::string_view className) {
  Context& c = Ctx(L);
  const ClassRecord* rec = nullptr;
  const ClassRecord* base = nullptr;
  for (const auto& [info, r] : c.classes)
    if (info->name == className) {
      rec = &r;
      if (info->base)
        if (auto it = c.classes.find(info->base); it != c.classes.end()) base = &it->second;
    }
  if (!rec) return std::nullopt;
  // The names a table holds that are not the base's entries copied down (an override counts as own).
  auto own = [&](int k) {
    std::map<std::string, bool> names;
    StackGuard guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, rec->tables[k]);
    // Without an exported base an empty table takes its place, so the stack layout stays the same
    // and every name counts as own.
    if (base) lua_rawgeti(L, LUA_REGISTRYINDEX, base->tables[k]);
    else lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, -3)) {  // key, value
      // Only string keys are member names. Skipping the others also avoids converting a numeric
      // key to text in place, which would confuse lua_next.
      if (lua_type(L, -2) == LUA_TSTRING) {
        lua_pushvalue(L, -2);
        // The stack is now own table, base table, key, value, key copy, so -4 is the base table.
        lua_rawget(L, -4);
        // Copied entries are the very same closure as the base's, while an override was pushed as
        // a new closure and so compares unequal.
        bool inherited = lua_rawequal(L, -1, -2) != 0;  // the base's own entry, copied down
        lua_pop(L, 1);
        if (!inherited) names[std::string(TextAt(L, -2))] = true;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return names;
  };
  auto methods = own(ClassRecord::kMethods), getters = own(ClassRecord::kGetters), setters = own(ClassRecord::kSetters),
       statics = own(ClassRecord::kStatics), staticGetters = own(ClassRecord::kStaticGetters),
       staticSetters = own(ClassRecord::kStaticSetters);
  auto access = [](bool read, bool write) {
    return std::string(read && write ? "property" : read ? "readonly property" : "writeonly property");
  };
  std::map<std::string, std::string> members;
  // The order of these loops matters, because later ones overwrite earlier labels: a name found
  // both here and among the static getters ends up as a static property. Names that are also
  // methods are left to the next loop.
  for (const auto& [name, _] : statics)
    if (!methods.count(name)) members[name] = "function";
  for (const auto& [name, _] : methods) members[name] = "method";
  // A name with a getter and a setter becomes "property", one with only a getter "readonly
  // property". The loop after it adds the names that have only a setter, as "writeonly property".
  for (const auto& [name, _] : getters) members[name] = access(true, setters.count(name) > 0);
  for (const auto& [name, _] : setters)
    if (!getters.count(name)) members[name] = access(false, true);
  // The same scheme for static properties, with a prefix: a getter without a setter gives "static
  // readonly property".
  for (const auto& [name, _] : staticGetters) members[name] = "static " + access(true, staticSetters.count(name) > 0);
  for (const auto& [name, _] : staticSetters)
    if (!staticGetters.count(name)) members[name] = "static " + access(false, true);
  return members;
}

}  // namespace bind
