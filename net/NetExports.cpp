// The network subsystem's classes as scripts see them.
#include "bind/Class.h"
#include "net/NetEventType.h"
#include "net/Packet.h"
#include "net/SLuaBreakPoint.h"
#include "net/WarNet.h"

namespace redoubt {

void ExportNet(lua_State* L) {
  bind::Export<Packet, SLuaBreakPoint, WarNet>(L);
  bind::ExportEnum(L, DeclareNetEventType());
}

}  // namespace redoubt
