/*
 * Builds the rounded rectangle as a triangle fan: the centre vertex first, then the points of four
 * corner arcs in angular order. Texture coordinates are interpolated from each point's place in
 * the drawing rectangle, so the sprite is cut at the corners rather than distorted. Without a
 * sprite, the base image draws instead.
 */
#include "ui/widgets/TCircleCornerImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace redoubt {

void TCircleCornerImage::OnPopulateMesh(engine::MeshBuilder& vh) {
  if (!sprite()) {
    TImage::OnPopulateMesh(vh);
    return;
  }
  engine::Vector4 d = GetDrawingDimensions(false);
  engine::Vector4 uv = sprite()->outerUV();
  engine::Color32 color = engine::ToColor32(this->color());
  float x0 = d.x, y0 = d.y, x1 = d.z, y1 = d.w;
  float w = x1 - x0, h = y1 - y0;
  auto add = [&](float x, float y) {
    float u = w != 0 ? uv.x + (uv.z - uv.x) * (x - x0) / w : uv.x;
    float v = h != 0 ? uv.y + (uv.w - uv.y) * (y - y0) / h : uv.y;
    vh.AddVert({x, y, 0}, color, {u, v, 0, 0});
  };
  // Corners wider than half the shorter side would cross each other.
  float r = std::clamp(radius, 0.0f, std::min(std::abs(w), std::abs(h)) / 2);
  add((x0 + x1) / 2, (y0 + y1) / 2);

  constexpr float kPi = std::numbers::pi_v<float>;
  // With 4 the step is 0.25 radians, so a quarter turn (about 1.571) takes six full steps and a
  // shortened seventh.
  float step = smoothDelta ? std::max(1.0f / static_cast<float>(smoothDelta), 0.01f) : 1e30f;
  const float arcs[4][3] = {{x1 - r, y0 + r, -kPi / 2}, {x1 - r, y1 - r, 0}, {x0 + r, y1 - r, kPi / 2}, {x0 + r, y0 + r, kPi}};
  for (const auto& arc : arcs) {
    float start = arc[2], end = start + kPi / 2;
    for (int k = 1;; ++k) {
      float a = start + static_cast<float>(k) * step;
      bool last = a >= end;
      if (last) a = end;  // the last step is shortened to end exactly on the quarter
      add(arc[0] + r * std::cos(a), arc[1] + r * std::sin(a));
      if (last) break;
    }
  }
  auto lastIndex = static_cast<uint32_t>(vh.currentVertCount() - 1);
  for (uint32_t i = 2; i <= lastIndex; ++i) vh.AddTriangle(0, i, i - 1);
  // Closes the fan between the last arc point and the first. The fixed indices 0 and 1 need a mesh
  // that was empty on entry.
  vh.AddTriangle(0, 1, lastIndex);
}

}  // namespace redoubt
