// The text components.
#include "bind/ClassList.h"
#include "engine/ui/Canvas.h"
#include "startup/HostClasses.h"
#include "ui/text/BitmapText.h"
#include "ui/text/IPixelMask.h"
#include "ui/text/TText.h"
#include "ui/text/TTextStyleManager.h"
#include "ui/text/TypewriterEffect.h"
#include "ui/text/UrlText.h"

namespace redoubt {

// The list is built on the first call, and later calls return a reference to that same static
// object. A component class belongs to it by being named in the template arguments; the enum
// travels beside the classes with its two named values.
const engine::ClassList& UiTextClasses() {
  static const engine::ClassList list = bind::ClassListOf<TText, SDFFont, TTextStyle, TTextStyleColor, TTextStyleManager, UrlText, ClickableTextEntry,
                                                              BitmapTextFont, BitmapText, TypewriterEffect, IPixelMask>(
      "ui/text", {engine::DeclareEnum<TTextColorType>("TTextColorType", {{"Single", TTextColorType::Single},
                                                                         {"Gradient", TTextColorType::Gradient}})});
  return list;
}

}  // namespace redoubt
