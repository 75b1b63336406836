#include "map/MapClasses.h"

#include "engine/AuthoredValues.h"
#include "map/GMap.h"
#include "map/RoadBezier.h"

namespace redoubt {

void RegisterMapClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  engine::AuthoredClasses::Add<GMap, RoadBezier>();
}

}  // namespace redoubt
