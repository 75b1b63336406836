#include "ui/text/TEffectUtils.h"

#include <algorithm>

#include "startup/ObjectPool.h"

namespace redoubt {

using engine::Color32;
using engine::UIVertex;

namespace {
bool Active(const engine::GameObject* to) { return to && to->activeSelf(); }
}  // namespace

void TEffectUtils::ApplyShadowZeroAlloc(std::vector<UIVertex>& verts, Color32 color, int start, int end, float x, float y) {
  const size_t needed = verts.size() + static_cast<size_t>(std::max(0, end - start));
  if (verts.capacity() < needed) verts.reserve(needed);
  for (int i = start; i < end; ++i) {
    UIVertex v = verts[static_cast<size_t>(i)];
    verts.push_back(v);
    const int alpha = color.a * v.color.a / 255;
    v.position.x += x;
    v.position.y += y;
    v.normal = {0, 0, 0};
    v.color = {color.r, color.g, color.b, static_cast<uint8_t>(std::max(1, alpha))};
    verts[static_cast<size_t>(i)] = v;
  }
}

void TEffectUtils::ApplyShadow(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color, float x, float y) {
  if (!Active(to)) return;
  ListPool<UIVertex>::Scoped list;
  vh.ReadStream(*list);
  ApplyShadowZeroAlloc(*list, engine::ToColor32(color), 0, static_cast<int>(list->size()), x, y);
  vh.WriteStream(*list);
}

void TEffectUtils::ApplyOutLine(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color, float x, float) {
  if (!Active(to)) return;
  ListPool<UIVertex>::Scoped list;
  vh.ReadStream(*list);
  const int count = static_cast<int>(list->size());
  const int rings = static_cast<int>(x);
  if (rings < 1) return;
  list->reserve(static_cast<size_t>(count) * static_cast<size_t>(rings * 9));
  const Color32 c = engine::ToColor32(color);
  for (int d = 1; d <= rings; ++d) {
    const float f = static_cast<float>(d);
    const float offsets[8][2] = {{f, f}, {f, -f}, {-f, f}, {-f, -f}, {-f, 0}, {0, -f}, {f, 0}, {0, f}};
    for (const auto& o : offsets) {
      const int end = static_cast<int>(list->size());
      ApplyShadowZeroAlloc(*list, c, end - count, end, o[0], o[1]);
    }
  }
  vh.WriteStream(*list);
}

void TEffectUtils::ApplyGradientColor(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color1,
                                      engine::Color color2) {
  if (!Active(to)) return;
  ListPool<UIVertex>::Scoped list;
  vh.ReadStream(*list);
  float minY = 2147483648.0f, maxY = -2147483648.0f;
  for (const UIVertex& v : *list) minY = std::min(minY, v.position.y), maxY = std::max(maxY, v.position.y);
  for (UIVertex& v : *list) {
    // A flat mesh has no height to spread the blend over: it takes the bottom colour.
    const float h = maxY > minY ? std::clamp((v.position.y - minY) / (maxY - minY), 0.0f, 1.0f) : 0.0f;
    v.color = engine::ToColor32({color2.r + (color1.r - color2.r) * h, color2.g + (color1.g - color2.g) * h,
                                 color2.b + (color1.b - color2.b) * h, color2.a + (color1.a - color2.a) * h});
  }
  vh.WriteStream(*list);
}

engine::Rect TEffectUtils::GetRect(const std::vector<UIVertex>& stream) {
  float minX = 2147483648.0f, minY = 2147483648.0f, maxX = -2147483648.0f, maxY = -2147483648.0f;
  for (const UIVertex& v : stream) {
    minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
    minY = std::min(minY, v.position.y), maxY = std::max(maxY, v.position.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace redoubt
