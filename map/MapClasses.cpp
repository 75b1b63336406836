// The world map's classes.
#include "bind/ClassList.h"
#include "map/GMap.h"
#include "map/GMapPathItem.h"
#include "map/GMapRoadItem.h"
#include "map/PathFinder.h"
#include "map/RoadBezier.h"
#include "map/RoadNode.h"
#include "startup/HostClasses.h"

namespace redoubt {

const engine::ClassList& MapClasses() {
  static const engine::ClassList list =
      bind::ClassListOf<RoadBezier, GMapRoadItem, GMapPathItem, GMap, PathFinder, RoadNode>("map");
  return list;
}

}  // namespace redoubt
