// Every folder's export list: the classes of that folder that scripts see (each is defined in its
// folder's *Exports.cpp). InstallLuaExports registers them all with the binding layer.
#pragma once

struct lua_State;

namespace redoubt {

void ExportStartup(lua_State* L);
void ExportResources(lua_State* L);
void ExportNet(lua_State* L);
void ExportPlatform(lua_State* L);
void ExportUiText(lua_State* L);
void ExportUiLayout(lua_State* L);
void ExportAnimation(lua_State* L);
void ExportMap(lua_State* L);

}  // namespace redoubt
