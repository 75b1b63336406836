/*
 * Converts between values on the Lua stack and a JSON tree, and resolves backslash escapes in
 * text. FromLua and TableFromLua call each other to build a tree from Lua values; PushJson walks a
 * tree and leaves one Lua value on the stack. The script functions combine these with the JSON
 * parser and writer. A failed conversion throws, and Protected turns the exception into a Lua
 * error.
 */
#include "startup/LuaJson.h"

#include <cmath>
#include <lua.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/Hex.h"
#include "engine/Utf.h"

namespace redoubt {
namespace {

using nlohmann::json;
constexpr int kMaxDepth = 200;  // deeper is a cycle or a mistake, not data

// A std::exception like those of the JSON library, so one catch in Protected takes both.
struct ConvertError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool IsIntegral(double v, int64_t& out) {
  if (!std::isfinite(v) || std::ceil(v) != std::floor(v)) return false;
  // The upper bound is excluded because 2^63 does not fit int64_t while -2^63 does; casting a
  // value out of range would be undefined.
  if (v < -9223372036854775808.0 || v >= 9223372036854775808.0) return false;
  out = static_cast<int64_t>(v);
  return true;
}

json FromLua(lua_State* L, int idx, int depth);

json TableFromLua(lua_State* L, int idx, int depth) {
  // The top table has depth 0, so 201 nested tables pass and the next one throws.
  if (depth > kMaxDepth) throw ConvertError("table nesting too deep (a table that contains itself?)");
  // With five values on the stack, -1 becomes 5 and still names the table after a key is pushed.
  if (idx < 0) idx = lua_gettop(L) + idx + 1;  // the walk below pushes values
  json object = json::object();
  // Array when the keys are exactly 1..n.
  size_t count = 0;
  bool sequence = true;
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    ++count;
    int64_t k;
    if (lua_type(L, -2) != LUA_TNUMBER || !IsIntegral(lua_tonumber(L, -2), k) || k < 1) sequence = false;
    // Drops the value but leaves the key, which lua_next needs to find the next entry.
    lua_pop(L, 1);
  }
  // Keys are distinct, so count entries with 1..count all present means there are no others. With
  // keys 1 and 3, count is 2 and index 2 is nil, so the table becomes an object. An empty table
  // stays an array.
  if (sequence) {
    for (size_t i = 1; i <= count && sequence; ++i) {
      lua_rawgeti(L, idx, static_cast<int>(i));
      if (lua_isnil(L, -1)) sequence = false;
      lua_pop(L, 1);
    }
  }
  if (sequence) {
    json array = json::array();
    for (size_t i = 1; i <= count; ++i) {
      lua_rawgeti(L, idx, static_cast<int>(i));
      array.push_back(FromLua(L, -1, depth + 1));
      lua_pop(L, 1);
    }
    return array;
  }
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    std::string key;
    int64_t k;
    switch (lua_type(L, -2)) {
      case LUA_TSTRING: {
        size_t len;
        // Called on text keys only: on a number key it would change the key in place and confuse
        // lua_next.
        const char* s = lua_tolstring(L, -2, &len);
        key.assign(s, len);
        break;
      }
      case LUA_TNUMBER:
        if (IsIntegral(lua_tonumber(L, -2), k)) key = std::to_string(k);
        else key = json(lua_tonumber(L, -2)).dump();
        break;
      default:
        throw ConvertError(std::string("can't parse type:") + luaL_typename(L, -2));
    }
    // The number key 1 and the text key "1" name the same member; the one visited later stays.
    object[key] = FromLua(L, -1, depth + 1);
    lua_pop(L, 1);
  }
  return object;
}

json FromLua(lua_State* L, int idx, int depth) {
  switch (lua_type(L, idx)) {
    case LUA_TNIL: return nullptr;
    case LUA_TBOOLEAN: return lua_toboolean(L, idx) != 0;
    case LUA_TNUMBER: {
      double v = lua_tonumber(L, idx);
      int64_t i;
      // Stored as an integer so that 3 is written as 3 and not as 3.0.
      if (IsIntegral(v, i)) return i;
      return v;
    }
    case LUA_TSTRING: {
      size_t len;
      const char* s = lua_tolstring(L, idx, &len);
      return std::string(s, len);
    }
    case LUA_TTABLE: return TableFromLua(L, idx, depth);
    default: throw ConvertError(std::string("can't parse type:") + luaL_typename(L, idx));
  }
}

void PushJson(lua_State* L, const json& value, int depth) {
  // Checked for plain values too, so a number inside 201 nested arrays is refused.
  if (depth > kMaxDepth) throw ConvertError("JSON nesting too deep");
  // Each open level keeps its table, and for objects also a key, on the Lua stack, so room is
  // reserved per level.
  luaL_checkstack(L, 4, "JSON nesting too deep");
  switch (value.type()) {
    case json::value_t::array: {
      lua_createtable(L, static_cast<int>(value.size()), 0);
      int i = 0;
      for (const json& item : value) {
        PushJson(L, item, depth + 1);
        // The index advances for null items too: [1,null,3] leaves a gap at 2 and puts 3 at index
        // 3.
        lua_rawseti(L, -2, ++i);
      }
      break;
    }
    case json::value_t::object: {
      lua_createtable(L, 0, static_cast<int>(value.size()));
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (it->is_null()) continue;
        lua_pushlstring(L, it.key().data(), it.key().size());
        PushJson(L, *it, depth + 1);
        lua_rawset(L, -3);
      }
      break;
    }
    case json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case json::value_t::boolean: lua_pushboolean(L, value.get<bool>()); break;
    // Beyond 2^53 a double cannot hold each integer: 9007199254740993 arrives as 9007199254740992.
    case json::value_t::number_integer: lua_pushnumber(L, static_cast<lua_Number>(value.get<int64_t>())); break;
    case json::value_t::number_unsigned: lua_pushnumber(L, static_cast<lua_Number>(value.get<uint64_t>())); break;
    case json::value_t::number_float: lua_pushnumber(L, value.get<double>()); break;
    default: lua_pushnil(L); break;
  }
}

// Runs `body`, turning a conversion failure into a Lua error raised outside the catch block.
template <class F>
int Protected(lua_State* L, F&& body) {
  // Holds a copy of the message, since the exception object is gone once the catch block ends.
  std::string error;
  try {
    return body();
  } catch (const std::exception& e) {
    error = e.what();
  }
  lua_pushlstring(L, error.data(), error.size());
  return lua_error(L);
}

}  // namespace

int LuaJson::decode(lua_State* L) {
  size_t len;
  const char* text = luaL_checklstring(L, 1, &len);
  // The last argument turns exceptions off: malformed text comes back as a discarded value.
  json value = json::parse(text, text + len, nullptr, false);
  if (value.is_discarded() || !(value.is_object() || value.is_array())) {
    lua_pushnil(L);
    return 1;
  }
  // Text that parses but nests too deep raises a Lua error here instead of giving nil.
  return Protected(L, [&] {
    PushJson(L, value, 0);
    return 1;
  });
}

int LuaJson::encode(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  return Protected(L, [&] {
    // Written on one line without spaces. Bytes that are not valid UTF-8 become U+FFFD instead of
    // throwing; NaN and infinity are written as null.
    std::string text = TableFromLua(L, 1, 0).dump(-1, ' ', false, json::error_handler_t::replace);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
  });
}

int LuaJson::ParseTable(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  return Protected(L, [&] {
    // A table with the keys 1 and 3 comes back with the text keys "1" and "3".
    PushJson(L, TableFromLua(L, 1, 0), 0);
    return 1;
  });
}

int LuaJson::ParseValue(lua_State* L) {
  // An explicit nil is accepted and comes back as nil; a missing argument is an error.
  luaL_checkany(L, 1);
  return Protected(L, [&] {
    PushJson(L, FromLua(L, 1, 0), 0);
    return 1;
  });
}

std::string LuaJson::UnEscape(std::string_view text) {
  // A lone surrogate has no UTF-8 form: it becomes U+FFFD.
  auto appendUtf8 = [](std::string& out, uint32_t cp) { engine::AppendUtf8(out, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp); };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    auto digits = [&](size_t count, int base) -> int {
      int value = 0;
      size_t n = 0;
      for (; n < count && i + 1 + n < text.size(); ++n) {
        int d = engine::HexValue(text[i + 1 + n]);
        if (d < 0 || d >= base) break;
        value = value * base + d;
      }
      if (n == 0 || (base == 16 && n != count)) return -1;
      i += n;
      return value;
    };
    switch (c) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'e': out += '\x1b'; break;
      case 'u': {
        int v = digits(4, 16);
        if (v < 0) out += "\\u";
        else appendUtf8(out, static_cast<uint32_t>(v));
        break;
      }
      case 'x': {
        // The value is a code point, not a raw byte: \xE9 becomes the two UTF-8 bytes of U+00E9.
        int v = digits(2, 16);
        if (v < 0) out += "\\x";
        else appendUtf8(out, static_cast<uint32_t>(v));
        break;
      }
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
        // Stepping back makes digits start at this digit, so it finds at least one and cannot
        // fail. \101 gives 64 + 0 + 1 = 65, "A"; \18 gives U+0001 followed by a plain 8.
        --i;  // the first digit is part of the number
        int v = digits(3, 8);
        appendUtf8(out, static_cast<uint32_t>(v));
        break;
      }
      default: out += c; break;  // \\ \" \. \[ and the like: the character itself
    }
  }
  return out;
}

}  // namespace redoubt
