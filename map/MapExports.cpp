// The world map's classes as scripts see them.
#include "bind/Class.h"
#include "map/GMap.h"
#include "map/GMapPathItem.h"
#include "map/GMapRoadItem.h"
#include "map/RoadBezier.h"

namespace redoubt {

void ExportMap(lua_State* L) { bind::Export<RoadBezier, GMapRoadItem, GMapPathItem, GMap>(L); }

}  // namespace redoubt
