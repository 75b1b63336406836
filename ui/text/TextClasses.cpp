// The text components.
#include "bind/ClassList.h"
#include "engine/ui/Canvas.h"
#include "startup/HostClasses.h"
#include "ui/text/TText.h"

namespace redoubt {

const engine::ClassList& UiTextClasses() {
  static const engine::ClassList list = bind::ClassListOf<TText, SDFFont>("ui/text");
  return list;
}

}  // namespace redoubt
