#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"

namespace engine {

void AddQuad(MeshBuilder& vh, Vector4 pos, Vector4 uv, Color32 color) {
  UIVertex q[4];
  const float px[4] = {pos.x, pos.z, pos.z, pos.x}, py[4] = {pos.w, pos.w, pos.y, pos.y};  // UL UR LR LL
  const float u[4] = {uv.x, uv.z, uv.z, uv.x}, v[4] = {uv.w, uv.w, uv.y, uv.y};
  for (int i = 0; i < 4; ++i) {
    q[i].position = {px[i], py[i], 0};
    q[i].color = color;
    q[i].uv0 = {u[i], v[i], 0, 0};
  }
  vh.AddUIVertexQuad(q);
}

void Image::SetSprite(std::shared_ptr<Sprite> s) {
  if (s == sprite_) return;
  bool textureChanged = !sprite_ || !s || sprite_->texture() != s->texture();
  sprite_ = std::move(s);
  SetVerticesDirty();
  SetLayoutDirty();
  if (textureChanged) SetMaterialDirty();
}

void Image::SetOverrideSprite(std::shared_ptr<Sprite> s) {
  if (s == override_) return;
  override_ = std::move(s);
  SetAllDirty();
}

void Image::SetType(int t) { Change(type_, t < Simple || t > Filled ? static_cast<int>(Simple) : t); }

void Image::SetFillAmount(float v) { Change(fillAmount_, v != v ? 0.0f : std::clamp(v, 0.0f, 1.0f)); }

float Image::pixelsPerUnit() const {
  const auto& s = overrideSprite();
  float reference = 100;
  if (Canvas* c = canvas()) reference = c->referencePixelsPerUnit;
  float spritePpu = s ? s->pixelsPerUnit() : 100;
  return spritePpu / reference * ppuMultiplier_;
}

bool Image::hasBorder() const {
  const auto& s = overrideSprite();
  if (!s) return false;
  Vector4 b = s->border();
  return b.x + b.y + b.z + b.w > 0;
}

std::shared_ptr<Texture2D> Image::mainTexture() const {
  const auto& s = overrideSprite();
  if (s && s->texture()) return s->texture();
  return Graphic::mainTexture();
}

namespace {
Vector2 FullSize(const Sprite& s) {
  Vector4 p = s.padding();
  return {s.rect().width + p.x + p.z, s.rect().height + p.y + p.w};
}
}  // namespace

float Image::preferredWidth() const {
  const auto& s = overrideSprite();
  if (!s) return 0;
  return (type_ == Sliced || type_ == Tiled ? (s->border().x + s->border().z) : FullSize(*s).x) / pixelsPerUnit();
}

float Image::preferredHeight() const {
  const auto& s = overrideSprite();
  if (!s) return 0;
  return (type_ == Sliced || type_ == Tiled ? (s->border().y + s->border().w) : FullSize(*s).y) / pixelsPerUnit();
}

void Image::SetNativeSize() {
  const auto& s = overrideSprite();
  RectTransform* rt = rectTransform();
  if (!s || !rt) return;
  Vector2 size = FullSize(*s) / pixelsPerUnit();
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta(size);
  SetAllDirty();
}

Vector4 Image::GetDrawingDimensions(bool shouldPreserveAspect) const {
  const auto& s = overrideSprite();
  Rect r = GetPixelAdjustedRect();
  Vector4 padding = s ? s->padding() : Vector4{};
  Vector2 size = s ? FullSize(*s) : Vector2{};
  float sw = std::round(size.x), sh = std::round(size.y);
  Vector4 v = sw > 0 && sh > 0 ? Vector4{padding.x / sw, padding.y / sh, (sw - padding.z) / sw, (sh - padding.w) / sh}
                               : Vector4{0, 0, 1, 1};
  if (shouldPreserveAspect && size.x > 0 && size.y > 0 && r.width > 0 && r.height > 0) {
    float spriteRatio = size.x / size.y, rectRatio = r.width / r.height;
    if (spriteRatio > rectRatio) {
      float old = r.height;
      r.height = r.width / spriteRatio;
      r.y += (old - r.height) * rectTransform()->pivot().y;
    } else {
      float old = r.width;
      r.width = r.height * spriteRatio;
      r.x += (old - r.width) * rectTransform()->pivot().x;
    }
  }
  return {r.x + r.width * v.x, r.y + r.height * v.y, r.x + r.width * v.z, r.y + r.height * v.w};
}

void Image::OnPopulateMesh(MeshBuilder& vh) {
  const auto& s = overrideSprite();
  if (!s) {
    Graphic::OnPopulateMesh(vh);
    return;
  }
  switch (type_) {
    case Sliced: hasBorder() ? FillSliced(vh, *s) : FillSimple(vh, *s); break;
    case Tiled: FillTiled(vh, *s); break;
    case Filled: FillFilled(vh, *s); break;
    default: FillSimple(vh, *s); break;
  }
}

void Image::FillSimple(MeshBuilder& vh, const Sprite& s) const {
  AddQuad(vh, GetDrawingDimensions(preserveAspect_), s.outerUV(), ToColor32(color()));
}

void Image::FillSliced(MeshBuilder& vh, const Sprite& s) const {
  Vector4 outer = s.outerUV(), inner = s.innerUV();
  Vector4 b = s.border();
  float ppu = pixelsPerUnit();
  Vector4 border{b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu};
  Rect r = GetPixelAdjustedRect();
  // Borders wider than the rect shrink in proportion, so the two sides meet.
  for (int axis = 0; axis < 2; ++axis) {
    float& lo = axis == 0 ? border.x : border.y;
    float& hi = axis == 0 ? border.z : border.w;
    float space = axis == 0 ? r.width : r.height;
    if (lo + hi > space && lo + hi > 0) {
      float k = space / (lo + hi);
      lo *= k;
      hi *= k;
    }
  }
  const float xs[4] = {r.x, r.x + border.x, r.x + r.width - border.z, r.x + r.width};
  const float ys[4] = {r.y, r.y + border.y, r.y + r.height - border.w, r.y + r.height};
  const float us[4] = {outer.x, inner.x, inner.z, outer.z};
  const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
  Color32 c = ToColor32(color());
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) {
      if (x == 1 && y == 1 && !fillCenter_) continue;
      if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;  // a side without a border
      AddQuad(vh, {xs[x], ys[y], xs[x + 1], ys[y + 1]}, {us[x], vs[y], us[x + 1], vs[y + 1]}, c);
    }
}

void Image::FillTiled(MeshBuilder& vh, const Sprite& s) const {
  Rect r = GetPixelAdjustedRect();
  Vector4 uv = s.outerUV();
  float ppu = pixelsPerUnit();
  float tw = s.rect().width / ppu, th = s.rect().height / ppu;
  Color32 c = ToColor32(color());
  if (tw <= 0 || th <= 0 || r.width <= 0 || r.height <= 0) return;
  // Too many tiles would make a huge mesh from a tiny sprite: beyond that, stretch one.
  constexpr float kMaxTiles = 16250;
  if ((r.width / tw) * (r.height / th) > kMaxTiles) {
    AddQuad(vh, {r.x, r.y, r.x + r.width, r.y + r.height}, uv, c);
    return;
  }
  for (float y = r.y; y < r.y + r.height; y += th) {
    float y1 = std::min(y + th, r.y + r.height);
    float v1 = uv.y + (uv.w - uv.y) * (y1 - y) / th;
    for (float x = r.x; x < r.x + r.width; x += tw) {
      float x1 = std::min(x + tw, r.x + r.width);
      float u1 = uv.x + (uv.z - uv.x) * (x1 - x) / tw;
      AddQuad(vh, {x, y, x1, y1}, {uv.x, uv.y, u1, v1}, c);
    }
  }
}

void Image::FillFilled(MeshBuilder& vh, const Sprite& s) const {
  if (fillAmount_ <= 0) return;
  Vector4 pos = GetDrawingDimensions(preserveAspect_);
  Vector4 uv = s.outerUV();
  float k = fillAmount_;
  if (fillMethod_ == Horizontal) {
    if (fillOrigin_ == 0) {
      pos.z = pos.x + (pos.z - pos.x) * k;
      uv.z = uv.x + (uv.z - uv.x) * k;
    } else {
      pos.x = pos.z - (pos.z - pos.x) * k;
      uv.x = uv.z - (uv.z - uv.x) * k;
    }
  } else {
    if (fillOrigin_ == 0) {
      pos.w = pos.y + (pos.w - pos.y) * k;
      uv.w = uv.y + (uv.w - uv.y) * k;
    } else {
      pos.y = pos.w - (pos.w - pos.y) * k;
      uv.y = uv.w - (uv.w - uv.y) * k;
    }
  }
  AddQuad(vh, pos, uv, ToColor32(color()));
}

}  // namespace engine
