// A numbered text style: a TText used as a template, whose font, SDF font, font style, font size,
// shadow and outline TTextStyleManager.SetStyle copies onto a text.
#pragma once

#include "ui/text/TText.h"

namespace redoubt {

class TTextStyle : public TText {
  REDOUBT_CLASS(TTextStyle, TText)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::isApplyColor>("isApplyColor");
    d.template method<&Self::ApplyStyle>("ApplyStyle");
  }

  bool isApplyColor = false;  // authored with the style; applying does not read it

  // Copies in this order: shadow (on, distance, colour), outline (on, distance, colour), font, SDF
  // font (which re-checks the text's route), font style, font size.
  virtual void ApplyStyle(TText* t) {
    if (!t) return;
    t->isShadow = isShadow;
    t->shadowDistance = shadowDistance;
    t->shadowColor = shadowColor;
    t->isOutLine = isOutLine;
    t->outLineDistance = outLineDistance;
    t->outLineColor = outLineColor;
    t->SetFont(font());
    t->SetSdfFont(sdfFont());
    t->SetFontStyle(fontStyle());
    t->SetFontSize(fontSize());
  }
};

}  // namespace redoubt
