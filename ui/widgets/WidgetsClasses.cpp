// The image and graphic widgets.
#include "bind/ClassList.h"
#include "startup/HostClasses.h"
#include "ui/widgets/TCircleCornerImage.h"
#include "ui/widgets/TGraphic.h"
#include "ui/widgets/TImage.h"
#include "ui/widgets/TRawImage.h"
#include "ui/widgets/TScroller.h"
#include "ui/widgets/TiledCircleLayOut.h"

namespace redoubt {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. A new widget class joins it by being added to the template arguments.
const engine::ClassList& UiWidgetsClasses() {
  static const engine::ClassList list =
      bind::ClassListOf<TXImage, TImage, TCircleCornerImage, TRawImage, TGraphic, TEmptyGraphic, TSwipGraphic,
                        TiledCircleLayOut, TScroller, TScrollEvent>("ui/widgets");
  return list;
}

}  // namespace redoubt
