// `Debug`: the engine log for scripts. Debug.Log / LogWarning / LogError take any values and log them
// as `print` joins them (tostring, tab-separated).
#pragma once

#include "engine/ClassDecl.h"

struct lua_State;

namespace bind {

class Debug {
  REDOUBT_PLAIN_CLASS(Debug)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Debug::Log>("Log");
    d.template function<&Debug::LogWarning>("LogWarning");
    d.template function<&Debug::LogError>("LogError");
  }

  static int Log(lua_State* L);
  static int LogWarning(lua_State* L);
  static int LogError(lua_State* L);
};

}  // namespace bind
