// JSON text to Lua tables and back, for scripts.
//
// decode: an array becomes a sequence 1..n, an object a table keyed by its member names taken
// literally ("a.b" stays one key); numbers pass as numbers — integral values exactly up to 2^53, with
// no narrowing to 32 bits — texts, booleans as they are, null as an absent value. Malformed text, or
// a top level that is neither an object nor an array, gives nil.
// encode: a table that is empty or whose keys are exactly 1..n becomes an array, any other table an
// object (integral number keys written as their decimal text); integral numbers are written as
// integers. A key of another kind (a boolean, a table, ...) or a value that has no JSON form raises
// "can't parse type: <type>".
// ParseTable / ParseValue give the value as encode sees it, normalised back into Lua (arrays as
// sequences, objects as tables with text keys).
#pragma once

#include <string>
#include <string_view>

#include "engine/ClassDecl.h"

struct lua_State;

namespace redoubt {

class LuaJson {
  REDOUBT_PLAIN_CLASS(LuaJson)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::decode>("decode");
    d.template function<&Self::encode>("encode");
    d.template function<&Self::ParseTable>("ParseTable");
    d.template function<&Self::ParseValue>("ParseValue");
    d.template function<&Self::UnEscape>("UnEscape");
  }

  static int decode(lua_State* L);
  static int encode(lua_State* L);
  static int ParseTable(lua_State* L);
  static int ParseValue(lua_State* L);
  // Replaces the backslash escapes of regular-expression syntax (\n, \t, \uXXXX, \xXX, octal, and a
  // backslash before any other character) by the characters they stand for.
  static std::string UnEscape(std::string_view text);
};

}  // namespace redoubt
