#include "ui/text/TEffectUtils.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

#include "startup/ObjectPool.h"
#include "engine/Engine.h"
#include "ui/text/ShaderNameIDCache.h"

namespace redoubt {
namespace {

using engine::UIVertex;
using VertexPool = ListPool<UIVertex>;

struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct SharedMaterials {
  std::unordered_map<std::string, std::shared_ptr<GUIMaterialData>, KeyHash, std::equal_to<>> managedMaterials;
  std::shared_ptr<engine::Material> defaultGraphic;
  std::shared_ptr<engine::Material> defaultSDF;
};
SharedMaterials& Shared() { return engine::PerEngine<SharedMaterials>(); }

bool Active(const engine::GameObject* o) { return o && o->activeSelf(); }

// "alpha_mask_main_gray_True/False_self", written into a fixed buffer (no allocation).
std::string_view MakeKey(char (&buf)[96], int alpha, int mask, int main, int gray, bool sdf, int self) {
  int n = std::snprintf(buf, sizeof buf, "%d_%d_%d_%d_%s_%d", alpha, mask, main, gray, sdf ? "True" : "False", self);
  return {buf, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1))};
}

int IdOf(const engine::Object* o) { return o ? o->GetInstanceID() : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Shared materials
// ---------------------------------------------------------------------------------------------------
std::shared_ptr<engine::Material> TEffectUtils::DefaultGraphicMaterial() {
  auto& m = Shared().defaultGraphic;
  if (!m || m->IsDestroyed()) m = std::make_shared<engine::Material>("UI/TGUIGraphic");
  return m;
}
void TEffectUtils::SetDefaultGraphicMaterial(std::shared_ptr<engine::Material> m) { Shared().defaultGraphic = std::move(m); }

std::shared_ptr<engine::Material> TEffectUtils::DefaultSDFGraphicMaterial() {
  auto& m = Shared().defaultSDF;
  if (!m || m->IsDestroyed()) m = std::make_shared<engine::Material>("UI/TGUIGraphic_Font");
  return m;
}
void TEffectUtils::SetDefaultSDFGraphicMaterial(std::shared_ptr<engine::Material> m) { Shared().defaultSDF = std::move(m); }

size_t TEffectUtils::managedMaterialCount() { return Shared().managedMaterials.size(); }

std::shared_ptr<GUIMaterialData> TEffectUtils::GetGraphicMaterial(const engine::GameObject* o, const TexturePtr& alphaTex,
                                                                  const IPixelMask* mask, int gray, const TexturePtr& mainTex,
                                                                  bool isSDF, const TexturePtr& selfMask) {
  if (!alphaTex && !mask && !mainTex && gray == -1 && !isSDF && !selfMask) return nullptr;
  char buf[96];
  std::string_view key = MakeKey(buf, IdOf(alphaTex.get()), IdOf(mask), IdOf(mainTex.get()), gray, isSDF, IdOf(selfMask.get()));
  int child = IdOf(o);
  auto& managed = Shared().managedMaterials;
  if (auto it = managed.find(key); it != managed.end()) {
    it->second->children.push_back(child);
    return it->second;
  }
  auto mat = (isSDF ? DefaultSDFGraphicMaterial() : DefaultGraphicMaterial())->Clone();
  if (alphaTex) {
    mat->EnableKeyword("_ALPHASPLIT");
    mat->SetTexture(ShaderNameIDCache::GetID("_AlphaTex"), alphaTex);
  }
  if (mask) mat->EnableKeyword("_MASK");
  if (mainTex)
    mat->SetTexture(ShaderNameIDCache::GetID("_MainTex"), mainTex);
  if (gray == 2) mat->EnableKeyword("_GRAY2");
  else if (gray == 1) mat->EnableKeyword("_GRAY");
  if (selfMask) {
    mat->EnableKeyword("_SELF_MASK");
    mat->SetTexture(ShaderNameIDCache::GetID("_SelfMask"), selfMask);
  }
  auto data = std::make_shared<GUIMaterialData>();
  data->id = std::string(key);
  data->mat = std::move(mat);
  data->children.push_back(child);
  managed.emplace(data->id, data);
  return data;
}

void TEffectUtils::ClearMaterial(const engine::GameObject* o, const std::shared_ptr<GUIMaterialData>& matData) {
  if (!matData) return;
  auto& managed = Shared().managedMaterials;
  auto it = managed.find(std::string_view(matData->id));
  if (it == managed.end()) return;
  auto& children = it->second->children;
  if (auto c = std::find(children.begin(), children.end(), IdOf(o)); c != children.end()) children.erase(c);
  if (!children.empty()) return;
  auto data = it->second;
  managed.erase(it);
  engine::Object::DestroyImmediate(data->mat.get());
}

// ---------------------------------------------------------------------------------------------------
// Effects
// ---------------------------------------------------------------------------------------------------
void TEffectUtils::ApplyShadowZeroAlloc(std::vector<UIVertex>& verts, engine::Color32 color, int start, int end, float x,
                                        float y) {
  start = std::max(start, 0);
  end = std::min(end, static_cast<int>(verts.size()));
  if (end <= start) return;
  size_t needed = verts.size() + static_cast<size_t>(end - start);
  if (verts.capacity() < needed) verts.reserve(needed);
  for (int i = start; i < end; ++i) {
    UIVertex v = verts[static_cast<size_t>(i)];
    verts.push_back(v);
    v.position.x += x;
    v.position.y += y;
    v.normal = {0, 0, 0};
    int alpha = color.a * v.color.a / 255;
    v.color = {color.r, color.g, color.b, static_cast<uint8_t>(std::max(1, alpha))};
    verts[static_cast<size_t>(i)] = v;
  }
}

void TEffectUtils::ApplyShadow(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color, float x, float y) {
  if (!Active(to)) return;
  VertexPool::Scoped list;
  list->reserve(static_cast<size_t>(vh.currentIndexCount()) * 2);
  vh.ReadStream(*list);
  ApplyShadowZeroAlloc(*list, engine::ToColor32(color), 0, static_cast<int>(list->size()), x, y);
  vh.Clear();
  vh.WriteStream(*list);
}

void TEffectUtils::ApplyOutLine(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color, float x, float) {
  if (!Active(to)) return;
  int rings = x >= 1 ? static_cast<int>(std::min(std::floor(x), static_cast<float>(kMaxOutlineRings))) : 0;
  VertexPool::Scoped list;
  size_t count = static_cast<size_t>(vh.currentIndexCount());
  list->reserve(count * static_cast<size_t>(std::max(rings * 9, 1)));  // all rings at once: one growth
  vh.ReadStream(*list);
  engine::Color32 c = engine::ToColor32(color);
  const float dirs[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  for (int d = 1; d <= rings; ++d)
    for (const auto& dir : dirs) {
      int end = static_cast<int>(list->size());
      ApplyShadowZeroAlloc(*list, c, end - static_cast<int>(count), end, dir[0] * static_cast<float>(d),
                           dir[1] * static_cast<float>(d));
    }
  vh.Clear();
  vh.WriteStream(*list);
}

void TEffectUtils::ApplyGradientColor(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color1,
                                      engine::Color color2) {
  if (!Active(to)) return;
  VertexPool::Scoped list;
  vh.ReadStream(*list);
  if (list->empty()) return;
  float minY = 2147483648.0f, maxY = -2147483648.0f;
  for (const UIVertex& v : *list) {
    minY = std::min(minY, v.position.y);
    maxY = std::max(maxY, v.position.y);
  }
  float span = maxY - minY;
  for (UIVertex& v : *list) {
    // All on one line (a mesh of spaces): the bottom colour, not 0 ÷ 0.
    float h = span > 0 ? std::clamp((v.position.y - minY) / span, 0.0f, 1.0f) : 0.0f;
    engine::Color c{color2.r + (color1.r - color2.r) * h, color2.g + (color1.g - color2.g) * h,
                    color2.b + (color1.b - color2.b) * h, color2.a + (color1.a - color2.a) * h};
    v.color = engine::ToColor32(c);
  }
  vh.Clear();
  vh.WriteStream(*list);
}

void TEffectUtils::ApplyPicMask(const engine::GameObject* to, engine::MeshBuilder& vh) {
  if (!Active(to)) return;
  VertexPool::Scoped list;
  vh.ReadStream(*list);
  if (list->empty()) return;
  engine::Rect r = GetRect(*list);
  for (UIVertex& v : *list) {
    // A zero width or height maps to 0 rather than dividing by it.
    float u = r.width > 0 ? (v.position.x - r.x) / r.width : 0.0f;
    float w = r.height > 0 ? (v.position.y - r.y) / r.height : 0.0f;
    v.uv1 = {u, w, 0, 0};
  }
  vh.Clear();
  vh.WriteStream(*list);
}

engine::Rect TEffectUtils::GetRect(const std::vector<UIVertex>& stream) {
  float minX = 2147483648.0f, minY = 2147483648.0f, maxX = -2147483648.0f, maxY = -2147483648.0f;
  for (const UIVertex& v : stream) {
    minX = std::min(minX, v.position.x);
    minY = std::min(minY, v.position.y);
    maxX = std::max(maxX, v.position.x);
    maxY = std::max(maxY, v.position.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

void TEffectUtils::AddFlipLR(engine::RectTransform* to, engine::MeshBuilder& vh) { Flip(to, vh, 0); }
void TEffectUtils::AddFlipBT(engine::RectTransform* to, engine::MeshBuilder& vh) { Flip(to, vh, 1); }

void TEffectUtils::Flip(engine::RectTransform* to, engine::MeshBuilder& vh, int axis) {
  if (!to || !Active(to->gameObject())) return;
  VertexPool::Scoped list;
  list->reserve(static_cast<size_t>(vh.currentIndexCount()) * 2);
  vh.ReadStream(*list);
  if (list->empty()) return;
  float p = axis == 0 ? to->pivot().x : to->pivot().y;
  float size = axis == 0 ? to->rect().width : to->rect().height;
  auto at = [axis](UIVertex& v) -> float& { return axis == 0 ? v.position.x : v.position.y; };
  float m = -std::numeric_limits<float>::infinity();
  for (UIVertex& v : *list) {
    float& c = at(v);
    c = c + (p * size + c) * -0.5f;  // squeezed to half, the near edge kept
    m = std::max(m, c);
  }
  for (size_t i = list->size(); i-- > 0;) {  // mirrored in reverse, so the winding is kept
    UIVertex v = (*list)[i];
    at(v) = m + (m - at(v));
    list->push_back(v);
  }
  vh.Clear();
  vh.WriteStream(*list);
}

}  // namespace redoubt
