/*
 * Empties a table of object references once; the destroyed mark makes later calls return early.
 */
#include "ui/widgets/TGUIUtils.h"

#include "ui/layout/ReferGameObjects.h"

namespace redoubt {

void TGUIUtils::Release(ReferGameObjects* table) {
  if (!table || table->isDestroyed || table->monos.empty()) return;
  table->isDestroyed = true;
  table->monos.clear();
}

}  // namespace redoubt
