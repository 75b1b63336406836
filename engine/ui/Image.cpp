#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

namespace {

Vector4 Scaled(Vector4 v, float k) { return {v.x * k, v.y * k, v.z * k, v.w * k}; }

// The x and y edges of the nine parts: the rect's sides and the borders (in canvas units) inside
// them. Borders wider than the rect shrink in proportion, so the two sides meet.
void SliceEdges(Rect r, Vector4 border, float xs[4], float ys[4]) {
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
  xs[0] = r.x, xs[1] = r.x + border.x, xs[2] = r.x + r.width - border.z, xs[3] = r.x + r.width;
  ys[0] = r.y, ys[1] = r.y + border.y, ys[2] = r.y + r.height - border.w, ys[3] = r.y + r.height;
}

// One stretch of a tiled image along an axis: [lo, hi] drawn with the texture range [u0, u1],
// repeated every `tile` units (the last repeat cut short, with its share of the range), or once
// when `tile` is 0.
struct Span {
  float lo, hi, u0, u1, tile;
  template <class F>
  void ForEachPiece(F&& piece) const {
    if (tile <= 0) {
      piece(lo, hi, u0, u1);
      return;
    }
    for (float at = lo; at < hi; at += tile) {
      float end = std::min(at + tile, hi);
      piece(at, end, u0, u0 + (u1 - u0) * (end - at) / tile);
    }
  }
};

}  // namespace

void Image::FillSliced(MeshBuilder& vh, const Sprite& s) const {
  Vector4 outer = s.outerUV(), inner = s.innerUV();
  float xs[4], ys[4];
  SliceEdges(GetPixelAdjustedRect(), Scaled(s.border(), 1 / pixelsPerUnit()), xs, ys);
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
  if (r.width <= 0 || r.height <= 0) return;
  float ppu = pixelsPerUnit();
  Vector4 b = s.border(), outer = s.outerUV(), inner = s.innerUV();
  float xs[4], ys[4];
  SliceEdges(r, Scaled(b, 1 / ppu), xs, ys);
  // The centre repeats the sprite's inner part at its native size (a sprite without an inner part
  // stretches it over the centre).
  float tw = (s.rect().width - b.x - b.z) / ppu, th = (s.rect().height - b.y - b.w) / ppu;
  float cw = xs[2] - xs[1], ch = ys[2] - ys[1];
  if (!(tw > 0)) tw = cw;
  if (!(th > 0)) th = ch;
  // Too many tiles would make a huge mesh from a tiny sprite: beyond that the tiles grow.
  constexpr float kMaxTiles = 16250;
  if (tw > 0 && th > 0 && (cw / tw) * (ch / th) > kMaxTiles) {
    float k = std::sqrt((cw / tw) * (ch / th) / kMaxTiles);
    tw *= k;
    th *= k;
  }
  const Span xSpans[3] = {{xs[0], xs[1], outer.x, inner.x, 0}, {xs[1], xs[2], inner.x, inner.z, tw}, {xs[2], xs[3], inner.z, outer.z, 0}};
  const Span ySpans[3] = {{ys[0], ys[1], outer.y, inner.y, 0}, {ys[1], ys[2], inner.y, inner.w, th}, {ys[2], ys[3], inner.w, outer.w, 0}};
  Color32 c = ToColor32(color());
  // fillCenter leaves the centre out only when there are borders around it.
  const bool centre = fillCenter_ || !hasBorder();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      if (x == 1 && y == 1 && !centre) continue;
      if (xSpans[x].hi <= xSpans[x].lo || ySpans[y].hi <= ySpans[y].lo) continue;  // no border there
      ySpans[y].ForEachPiece([&](float y0, float y1, float v0, float v1) {
        xSpans[x].ForEachPiece([&](float x0, float x1, float u0, float u1) { AddQuad(vh, {x0, y0, x1, y1}, {u0, v0, u1, v1}, c); });
      });
    }
}

void Image::FillFilled(MeshBuilder& vh, const Sprite& s) const {
  if (fillAmount_ <= 0) return;
  if (fillMethod_ >= Radial90) {
    FillRadial(vh, s);
    return;
  }
  Vector4 pos = GetDrawingDimensions(preserveAspect_);
  Vector4 uv = s.outerUV();
  float k = fillAmount_;
  bool far = fillOrigin_ == 1;
  if (fillMethod_ == Horizontal) {
    if (!far) {
      pos.z = pos.x + (pos.z - pos.x) * k;
      uv.z = uv.x + (uv.z - uv.x) * k;
    } else {
      pos.x = pos.z - (pos.z - pos.x) * k;
      uv.x = uv.z - (uv.z - uv.x) * k;
    }
  } else {
    if (!far) {
      pos.w = pos.y + (pos.w - pos.y) * k;
      uv.w = uv.y + (uv.w - uv.y) * k;
    } else {
      pos.y = pos.w - (pos.w - pos.y) * k;
      uv.y = uv.w - (uv.w - uv.y) * k;
    }
  }
  AddQuad(vh, pos, uv, ToColor32(color()));
}

namespace {

// A corner of a rect (x0, y0, x1, y1) by index, clockwise from the lower left: 0 lower left,
// 1 upper left, 2 upper right, 3 lower right (the order of Image::Origin90).
Vector2 Corner(Vector4 r, int c) {
  switch (c & 3) {
    case 0: return {r.x, r.y};
    case 1: return {r.x, r.w};
    case 2: return {r.z, r.w};
    default: return {r.z, r.y};
  }
}

// One quad of a radial fill: a part of the unit square, swept round its corner `pivot`.
struct Quarter {
  Vector4 r;
  int pivot;
};

// The part of `q` swept by `share` (0..1] of its 90°, from its edge that leads away from the pivot
// in the sweep's sense: four points, a triangle repeating its last. The sweep is measured in the
// quarter's own normalised space, so a share of 0.5 cuts along its diagonal.
void CutQuarter(const Quarter& q, bool clockwise, float share, Vector2 out[4]) {
  const int step = clockwise ? 1 : 3;
  Vector2 a = Corner(q.r, q.pivot), b = Corner(q.r, q.pivot + step), d = Corner(q.r, q.pivot + 2),
          e = Corner(q.r, q.pivot + 3 * step);
  Vector2 cut;
  if (share >= 1) {
    cut = e;
  } else if (float angle = share * std::numbers::pi_v<float> / 2; angle <= std::numbers::pi_v<float> / 4) {
    cut = b + (d - b) * std::tan(angle);  // on the far edge from b
    d = cut;
  } else {
    cut = e + (d - e) * std::tan(std::numbers::pi_v<float> / 2 - angle);  // on the far edge from e
  }
  // Clockwise on screen whichever the sweep.
  if (clockwise) {
    out[0] = a, out[1] = b, out[2] = d, out[3] = cut;
  } else {
    out[0] = a, out[1] = cut, out[2] = d, out[3] = b;
  }
}

}  // namespace

void Image::FillRadial(MeshBuilder& vh, const Sprite& s) const {
  constexpr Vector4 kWhole{0, 0, 1, 1};
  constexpr Vector4 kLeft{0, 0, 0.5f, 1}, kRight{0.5f, 0, 1, 1}, kBottom{0, 0, 1, 0.5f}, kTop{0, 0.5f, 1, 1};
  // Radial180: per origin (bottom, left, top, right) the halves beside the edge's middle, in the
  // order a clockwise sweep passes them.
  static constexpr Quarter kHalves[4][2] = {{{kLeft, 3}, {kRight, 0}},
                                            {{kTop, 0}, {kBottom, 1}},
                                            {{kRight, 1}, {kLeft, 2}},
                                            {{kBottom, 2}, {kTop, 3}}};
  // Radial360: the quarter at each corner of the rect (corner order), swept round the centre.
  static constexpr Quarter kQuarters[4] = {{{0, 0, 0.5f, 0.5f}, 2}, {{0, 0.5f, 0.5f, 1}, 3}, {{0.5f, 0.5f, 1, 1}, 0}, {{0.5f, 0, 1, 0.5f}, 1}};

  Quarter order[4];
  int n = 0;
  const int origin = fillOrigin_ & 3;
  if (fillMethod_ == Radial90) {
    order[n++] = {kWhole, origin};
  } else if (fillMethod_ == Radial180) {
    order[n++] = kHalves[origin][fillClockwise_ ? 0 : 1];
    order[n++] = kHalves[origin][fillClockwise_ ? 1 : 0];
  } else {
    // Origins bottom, right, top, left: a clockwise sweep starts in the quarter at the lower left,
    // lower right, upper right, upper left and goes on clockwise; a counter-clockwise one starts in
    // the neighbouring quarter and goes the other way.
    const int first = fillClockwise_ ? (4 - origin) & 3 : (3 - origin) & 3;
    for (int k = 0; k < 4; ++k) order[n++] = kQuarters[(first + (fillClockwise_ ? k : 4 - k)) & 3];
  }

  Vector4 pos = GetDrawingDimensions(preserveAspect_), uv = s.outerUV();
  Color32 c = ToColor32(color());
  for (int k = 0; k < n; ++k) {
    float share = std::clamp(fillAmount_ * static_cast<float>(n) - static_cast<float>(k), 0.0f, 1.0f);
    if (share <= 0) break;  // the sweep ends before this quarter
    Vector2 at[4];
    CutQuarter(order[k], fillClockwise_, share, at);
    UIVertex q[4];
    for (int i = 0; i < 4; ++i) {
      q[i].position = {pos.x + (pos.z - pos.x) * at[i].x, pos.y + (pos.w - pos.y) * at[i].y, 0};
      q[i].color = c;
      q[i].uv0 = {uv.x + (uv.z - uv.x) * at[i].x, uv.y + (uv.w - uv.y) * at[i].y, 0, 0};
    }
    vh.AddUIVertexQuad(q);
  }
}

}  // namespace engine
