// The layout components.
#include "bind/ClassList.h"
#include "startup/HostClasses.h"
#include "ui/layout/NotchAdjust.h"
#include "ui/layout/ReferGameObjects.h"

namespace redoubt {

const engine::ClassList& UiLayoutClasses() {
  static const engine::ClassList list = bind::ClassListOf<NotchAdjust, ReferGameObjects>("ui/layout");
  return list;
}

}  // namespace redoubt
