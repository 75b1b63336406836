// The network subsystem's classes.
#include "bind/ClassList.h"
#include "net/NetEventType.h"
#include "net/Packet.h"
#include "net/SLuaBreakPoint.h"
#include "net/WarNet.h"
#include "startup/HostClasses.h"

namespace redoubt {

// Built on the first call and kept for the program's life. ExportNet names the same classes and
// enum; change both together.
const engine::ClassList& NetClasses() {
  static const engine::ClassList list = bind::ClassListOf<Packet, SLuaBreakPoint, WarNet>("net", {DeclareNetEventType()});
  return list;
}

}  // namespace redoubt
