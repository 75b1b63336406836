// The layout components. (Declared in startup/HostClasses.h, which this folder does not link.)
#include "bind/ClassList.h"
#include "ui/layout/NotchAdjust.h"
#include "ui/layout/MaterialSwitcher.h"
#include "ui/layout/ReferGameObjects.h"
#include "ui/layout/ReferHashMap.h"
#include "ui/layout/SetRendererQueue.h"
#include "ui/layout/VariedChildren.h"

namespace redoubt {

const engine::ClassList& UiLayoutClasses() {
  static const engine::ClassList list = bind::ClassListOf<NotchAdjust, ReferGameObjects, ReferHashMap, ReferHashMapKeyValue, VariedChildren,
                                                         SetRendererQueue, MaterialSwitcher>("ui/layout");
  return list;
}

}  // namespace redoubt
