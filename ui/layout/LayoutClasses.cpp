// The layout components. (Declared in startup/HostClasses.h, which this folder does not link.)
#include "bind/ClassList.h"
#include "ui/layout/NotchAdjust.h"
#include "ui/layout/MaterialSwitcher.h"
#include "ui/layout/ReferGameObjects.h"
#include "ui/layout/ReferHashMap.h"
#include "ui/layout/SetRendererQueue.h"
#include "ui/layout/VariedChildren.h"
#include "ui/layout/DragHandler.h"
#include "ui/layout/EDDragHandler.h"
#include "ui/layout/Followers.h"
#include "ui/layout/GestureRecognizer.h"
#include "ui/layout/InputBlockCD.h"
#include "ui/layout/ModelClickHandler.h"
#include "ui/layout/MouseEffect.h"
#include "ui/layout/PointerHandler.h"
#include "ui/layout/TGUICHittest.h"

namespace redoubt {

// Gathers the component types of this folder, along with the two nested FollowItem types, into one
// list labelled "ui/layout". A new layout class has to be added to the template arguments here to
// be part of it.
const engine::ClassList& UiLayoutClasses() {
  // As a function-local static, the list is built on the first call, not during program start-up,
  // and the language makes that initialisation thread-safe. Later calls return the same object, so
  // the reference stays valid until static destruction.
  static const engine::ClassList list = bind::ClassListOf<NotchAdjust, ReferGameObjects, ReferHashMap, ReferHashMapKeyValue, VariedChildren,
                                                         SetRendererQueue, MaterialSwitcher, OnLongClickEvent, PointerHandler, DragHandler,
                                                         EDDragHandler, EDDragReceiver, GestureRecognizer, InputBlockCD,
                                                         MouseEvent, ModelClickHandler, TGUICHittest, UIChildSizeMgr, UIChildSizeMgr::FollowItem,
                                                         UIChildTransformMgr, UIChildTransformMgr::FollowItem, FollowGameObject, MouseEffect>("ui/layout");
  return list;
}

}  // namespace redoubt
