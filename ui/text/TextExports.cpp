// The text components as scripts see them.
#include "bind/Class.h"
#include "ui/text/TText.h"

namespace redoubt {

void ExportUiText(lua_State* L) { bind::Export<TText>(L); }

}  // namespace redoubt
