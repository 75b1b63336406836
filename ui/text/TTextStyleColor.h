// A numbered colour style: a plain colour or a two-colour gradient that TTextStyleManager.SetColor
// gives a text.
#pragma once

#include "engine/Component.h"
#include "ui/text/TText.h"

namespace redoubt {

class TTextStyleColor : public engine::Component {
  REDOUBT_CLASS(TTextStyleColor, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::colorType>("colorType");
    d.template field<&Self::color>("color");
    d.template field<&Self::gradientTopColor>("gradientTopColor");
    d.template field<&Self::gradientBottomColor>("gradientBottomColor");
    d.template method<&Self::ApplyStyle>("ApplyStyle");
  }

  TTextColorType colorType = TTextColorType::Single;
  engine::Color color{1, 1, 1, 1};
  engine::Color gradientTopColor{1, 1, 1, 1};
  engine::Color gradientBottomColor{0, 0, 0, 1};

  // The colour mode, the colour (through the graphic's setter, which marks it dirty), the gradient.
  void ApplyStyle(TText* t) {
    if (!t) return;
    t->colorType = colorType;
    t->SetColor(color);
    t->gradientTopColor = gradientTopColor;
    t->gradientBottomColor = gradientBottomColor;
  }
};

}  // namespace redoubt
