// The layout components as scripts see them.
#include "bind/Class.h"
#include "ui/layout/NotchAdjust.h"

namespace redoubt {

void ExportUiLayout(lua_State* L) { bind::Export<NotchAdjust>(L); }

}  // namespace redoubt
