/*
 * Keeps the text's font and texture in step with the chosen bitmap font.
 */
#include "ui/text/BitmapText.h"

namespace redoubt {

void BitmapText::SetBitmapFont(BitmapTextFont* font) {
  if (font == m_bitmapFont.get()) return;
  m_bitmapFont = font;
  SetFont(font ? font->font : nullptr);
  SetVerticesDirty();
}

std::shared_ptr<engine::Texture2D> BitmapText::mainTexture() const {
  const BitmapTextFont* b = m_bitmapFont.get();
  return b && b->fontAtlas ? b->fontAtlas->texture() : nullptr;
}

void BitmapText::Awake() {
  // m_bitmapFont can be filled in as a declared field, without SetBitmapFont, so its font is
  // applied here.
  if (const BitmapTextFont* b = m_bitmapFont.get()) SetFont(b->font);
}

}  // namespace redoubt
