// Text drawn from a bitmap font packed into a sprite atlas: BitmapTextFont pairs the sprite with the
// font holding the glyph table, and BitmapText draws with that sprite's texture.
#pragma once

#include <memory>

#include "engine/Sprite.h"
#include "engine/Weak.h"
#include "engine/text/Text.h"

namespace redoubt {

class BitmapTextFont : public engine::Component {
  REDOUBT_HOST_CLASS(BitmapTextFont, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::fontAtlas>("fontAtlas");
    d.template field<&Self::font>("font");
  }
  std::shared_ptr<engine::Sprite> fontAtlas;
  std::shared_ptr<engine::Font> font;
};

class BitmapText : public engine::Text {
  REDOUBT_HOST_CLASS(BitmapText, engine::Text)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::m_bitmapFont>("m_bitmapFont");
  }
  engine::Weak<BitmapTextFont> m_bitmapFont;

  // A new bitmap font: its font becomes the text's, and the geometry is rebuilt.
  void SetBitmapFont(BitmapTextFont* font);
  // The sprite's texture; none without a bitmap font.
  std::shared_ptr<engine::Texture2D> mainTexture() const override;
  void Awake() override;
};

}  // namespace redoubt
