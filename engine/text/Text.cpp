/*
 * Connects a font and a rect to the text generators. Setters mark the graphic dirty; a mesh fill
 * then lays out in pixels with one generator and scales the quads back to rect units, while
 * preferred sizes are measured with the other. While enabled, the component listens to its font,
 * so an atlas rebuild leads to a new fill.
 */
#include "engine/text/Text.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"

namespace engine {

Text::~Text() { Listen(false); }

void Text::SetFont(std::shared_ptr<Font> font) {
  if (font == font_) return;
  font_ = std::move(font);
  if (isActiveAndEnabled()) Listen(true);
  SetAllDirty();
}

void Text::SetText(std::string_view text) {
  if (text == text_) return;
  text_.assign(text);
  SetVerticesDirty();
  PreferredSizeChanged();
}

void Text::PreferredSizeChanged() {
  Transform* parent = transform() ? transform()->parent() : nullptr;
  const LayoutGroup* group = parent ? parent->gameObject()->GetComponent<LayoutGroup>() : nullptr;
  if (group && group->isActiveAndEnabled()) SetLayoutDirty();
}

void Text::Listen(bool on) {
  // `listened_` holds the font actually subscribed to, so after a font change the token goes back
  // to the font that issued it.
  if (listened_ && (!on || listened_ != font_)) {
    listened_->RemoveRebuildListener(listenToken_);
    listened_.reset();
  }
  if (on && font_ && !listened_) {
    listened_ = font_;
    // The callback captures `this`, so disabling, destroying and the destructor each unsubscribe.
    listenToken_ = font_->AddRebuildListener([this](Font&) {
      SetVerticesDirty();
      SetMaterialDirty();  // the texture may be a new one
    });
  }
}

void Text::OnEnable() {
  Listen(true);
  Graphic::OnEnable();
}

void Text::OnDisable() {
  Listen(false);
  Graphic::OnDisable();
}

void Text::OnDestroy() {
  Listen(false);
  Graphic::OnDestroy();
}

std::shared_ptr<Texture2D> Text::mainTexture() const {
  if (font_) return font_->texture();
  return Graphic::mainTexture();
}

float Text::pixelsPerUnit() const {
  Canvas* c = canvas();
  return c ? c->textPixelsPerUnit() : 1.0f;
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
  TextGenerationSettings s;
  const float ppu = pixelsPerUnit();
  s.font = font_;
  s.color = color();
  s.fontSize = fontSize_;
  s.lineSpacing = lineSpacing_;
  s.richText = richText_;
  s.scaleFactor = ppu;
  s.fontStyle = fontStyle_;
  s.textAnchor = alignment_;
  s.horizontalOverflow = horizontal_;
  s.verticalOverflow = vertical_;
  // Extents arrive in rect units: a width of 100 at 2 pixels per unit lays out in 200 pixels.
  s.generationExtents = extents * ppu;
  if (RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
  return s;
}

Vector2 Text::TextReferencePoint() const {
  RectTransform* rt = rectTransform();
  if (!rt) return {};
  const Rect r = rt->rect();
  const Vector2 a = AnchorPoint(alignment_);
  return {r.x + std::clamp(a.x, 0.0f, 1.0f) * r.width, r.y + std::clamp(a.y, 0.0f, 1.0f) * r.height};
}

Vector2 Text::TextSnapOffset() const {
  const Vector2 ref = TextReferencePoint();
  // If the point 10.3 is adjusted to 10, the whole mesh shifts by -0.3.
  return PixelAdjustPoint(ref) - ref;
}

void Text::FillTextMesh(MeshBuilder& vh) {
  RectTransform* rt = rectTransform();
  if (!font_ || !rt) return;
  generator_.Populate(layoutText(), GetGenerationSettings(rt->rect().size()));
  generator_.FillMesh(vh, TextSnapOffset(), 1.0f / pixelsPerUnit());
}

void Text::OnPopulateMesh(MeshBuilder& vh) { FillTextMesh(vh); }

float Text::preferredWidth() const {
  if (!font_) return 0;
  // Zero extents do no harm here, since the width is measured without wrapping.
  return layoutGenerator_.GetPreferredWidth(layoutText(), GetGenerationSettings({0, 0})) / pixelsPerUnit();
}

float Text::preferredHeight() const {
  RectTransform* rt = rectTransform();
  if (!font_ || !rt) return 0;
  // The height depends on where lines wrap, so the current width goes in; a height of 0 cuts
  // nothing because measuring never truncates.
  return layoutGenerator_.GetPreferredHeight(layoutText(), GetGenerationSettings({rt->rect().width, 0})) / pixelsPerUnit();
}

}  // namespace engine
