// The start-up subsystem's classes as scripts see them, and the list of every folder's exports.
#include "bind/Class.h"
#include "startup/HostExports.h"
#include "startup/LuaHelper.h"
#include "startup/LuaJson.h"
#include "startup/MyRandom.h"
#include "startup/SLuaEntry.h"

namespace redoubt {

void ExportStartup(lua_State* L) { bind::Export<LuaHelper, LuaJson, MyRandom>(L); }

void InstallLuaExports() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (bind::ExportList list : {&ExportStartup, &ExportResources, &ExportNet, &ExportPlatform, &ExportUiText, &ExportUiLayout,
                                   &ExportAnimation, &ExportMap})
    bind::AddExportList(list);
}

}  // namespace redoubt
