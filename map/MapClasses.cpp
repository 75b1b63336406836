// The world map's classes.
#include "bind/ClassList.h"
#include "engine/ui/Canvas.h"  // complete for the graphics' canvas property
#include "map/GMap.h"
#include "map/GMapPathItem.h"
#include "map/GMapRoadItem.h"
#include "map/MapRoadBezier.h"
#include "map/MapRoadBezierAnimation.h"
#include "map/PathFinder.h"
#include "map/RoadBezier.h"
#include "map/RoadNode.h"
#include "startup/HostClasses.h"

namespace redoubt {

// Builds the list once, on the first call, as a function-local static, and returns a reference to
// that same object on each later call, so callers can hold the reference without copying the list.
const engine::ClassList& MapClasses() {
  static const engine::ClassList list =
      bind::ClassListOf<RoadBezier, GMapRoadItem, GMapPathItem, GMap, PathFinder, RoadNode,
                        MapRoadBezier, MapRoadBezierAnimation>("map");
  return list;
}

}  // namespace redoubt
