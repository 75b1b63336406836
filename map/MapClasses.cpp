// The world map's classes.
#include "bind/ClassList.h"
#include "map/GMap.h"
#include "map/GMapPathItem.h"
#include "map/GMapRoadItem.h"
#include "map/RoadBezier.h"
#include "startup/HostClasses.h"

namespace redoubt {

const engine::ClassList& MapClasses() {
  static const engine::ClassList list = bind::ClassListOf<RoadBezier, GMapRoadItem, GMapPathItem, GMap>("map");
  return list;
}

}  // namespace redoubt
