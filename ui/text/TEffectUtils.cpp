/*
 * Keeps the shared UI materials and rewrites UI vertex streams for visual effects.
 * GetGraphicMaterial finds a material by its inputs, or clones a default one and sets it up, and
 * records the acquiring object; ClearMaterial removes one such record and destroys the material
 * with the last, so the two calls must be paired. The cache and both defaults belong to the
 * current engine. The effects that take a mesh builder read its mesh into a pooled list, edit or
 * extend the vertices and swap the list back; they leave the mesh alone when the object is null or
 * inactive.
 */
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
  // The casts to uint32_t stop a negative value from spreading its sign bits over the other half:
  // Pair(-1, 0) is 0xFFFFFFFF.
  static uint64_t Pair(int a, int b) { return static_cast<uint32_t>(a) | uint64_t{static_cast<uint32_t>(b)} << 32; }
  size_t operator()(const MaterialKey& k) const {
    // Three independent multiplications: cheap next to hashing the key's text.
    uint64_t h = Pair(k.alphaTex, k.mask) * 0x9e3779b97f4a7c15ull ^ Pair(k.mainTex, k.gray) * 0xc2b2ae3d27d4eb4full ^
                 Pair(k.selfMask, k.isSDF) * 0x165667b19e3779f9ull;
    // Folds the high half into the low one, so the upper bits still count when a table uses only
    // the low bits.
    return static_cast<size_t>(h ^ (h >> 32));
  }
};

// Keyed by the inputs themselves: a lookup of a cached key builds no text.
struct SharedMaterials {
  std::unordered_map<MaterialKey, std::shared_ptr<GUIMaterialData>, KeyHash> managedMaterials;
  std::shared_ptr<engine::Material> defaultGraphic;
  std::shared_ptr<engine::Material> defaultSDF;
};
SharedMaterials& Shared() { return engine::PerEngine<SharedMaterials>(); }

// Reads the object's own flag, so an inactive parent does not stop an effect.
bool Active(const engine::GameObject* o) { return o && o->activeSelf(); }

// "alpha_mask_main_gray_True/False_self".
std::string KeyText(const MaterialKey& k) {
  char buf[96];
  int n = std::snprintf(buf, sizeof buf, "%d_%d_%d_%d_%s_%d", k.alphaTex, k.mask, k.mainTex, k.gray,
                        k.isSDF ? "True" : "False", k.selfMask);
  // snprintf returns the length it wanted to write, or a negative number on failure, so it is
  // limited to what buf can hold, 0 to 95.
  return {buf, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1))};
}

// Null becomes 0, so keys with the same input absent compare equal.
int IdOf(const engine::Object* o) { return o ? o->GetInstanceID() : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Shared materials
// ---------------------------------------------------------------------------------------------------
std::shared_ptr<engine::Material> TEffectUtils::DefaultGraphicMaterial() {
  auto& m = Shared().defaultGraphic;
  // A default that was destroyed elsewhere is made anew on the next request.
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
  // With nothing special asked for there is no shared record; KitGraphic then falls back to its
  // default material.
  if (!alphaTex && !mask && !mainTex && gray == -1 && !isSDF && !selfMask) return nullptr;
  MaterialKey key{IdOf(alphaTex.get()), IdOf(mask), IdOf(mainTex.get()), gray, isSDF, IdOf(selfMask.get())};
  int child = IdOf(o);
  auto& managed = Shared().managedMaterials;
  if (auto it = managed.find(key); it != managed.end()) {
    // Added even if the id is already listed, because each acquisition needs its own release.
    it->second->children.push_back(child);
    return it->second;
  }
  // A clone, so the keywords and textures set below stay off the default material.
  auto mat = (isSDF ? DefaultSDFGraphicMaterial() : DefaultGraphicMaterial())->Clone();
  if (alphaTex) {
    mat->EnableKeyword("_ALPHASPLIT");
    mat->SetTexture(ShaderNameIDCache::GetID("_AlphaTex"), alphaTex);
  }
  // The mask sets only a keyword here, but its id is in the key, so graphics under different masks
  // get different materials.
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
  data->id = KeyText(key);
  data->key = key;
  data->engineSerial = engine::Engine::Current().serial();
  data->mat = std::move(mat);
  data->children.push_back(child);
  data->managed = true;
  managed.emplace(key, data);
  return data;
}

void TEffectUtils::ClearMaterial(const engine::GameObject* o, const std::shared_ptr<GUIMaterialData>& matData) {
  // Shared here means: made by this engine's cache and not yet dropped from it.
  if (!matData || !matData->managed || matData->engineSerial != engine::Engine::Current().serial()) return;
  auto& children = matData->children;
  // Removes one entry only: {12, 12, 30} released by 12 becomes {12, 30}, and the material lives
  // on.
  if (auto c = std::find(children.begin(), children.end(), IdOf(o)); c != children.end()) children.erase(c);
  if (!children.empty()) return;
  std::shared_ptr<GUIMaterialData> keep = matData;  // the caller's reference may be the cache's own
  // Cleared before the record leaves the cache, so a later release through another reference
  // returns early.
  keep->managed = false;
  Shared().managedMaterials.erase(keep->key);
  engine::Object::DestroyImmediate(keep->mat.get());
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
    // The original goes to the end and its old slot becomes the shadow, so the shadow comes first
    // in the stream and is drawn underneath.
    verts.push_back(v);
    v.position.x += x;
    v.position.y += y;
    v.normal = {0, 0, 0};
    // Multiplies the two alphas on the 0 to 255 scale: 128 and 128 give 64. The result is then
    // kept at 1 or more.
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
  vh.SwapStream(*list);
}

void TEffectUtils::ApplyOutLine(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color, float x, float) {
  if (!Active(to)) return;
  // Whole rings only: 2.7 gives 2, and anything below 1 gives none. The limit is applied before
  // the cast, so a huge width cannot overflow the int.
  int rings = x >= 1 ? static_cast<int>(std::min(std::floor(x), static_cast<float>(kMaxOutlineRings))) : 0;
  VertexPool::Scoped list;
  size_t count = static_cast<size_t>(vh.currentIndexCount());
  // Two rings end with 17 times the original vertices, 16 shadow copies and the text itself,
  // within the 18 reserved.
  list->reserve(count * static_cast<size_t>(std::max(rings * 9, 1)));  // all rings at once: one growth
  vh.ReadStream(*list);
  engine::Color32 c = engine::ToColor32(color);
  const float dirs[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  for (int d = 1; d <= rings; ++d)
    for (const auto& dir : dirs) {
      // Each pass works on the last count vertices, which are the untouched originals the previous
      // pass appended. With 6 vertices, the first pass turns 0 to 5 into a shadow and the second
      // starts from 6 to 11.
      int end = static_cast<int>(list->size());
      ApplyShadowZeroAlloc(*list, c, end - static_cast<int>(count), end, dir[0] * static_cast<float>(d),
                           dir[1] * static_cast<float>(d));
    }
  vh.SwapStream(*list);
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
    // h runs from 0 at the lowest vertex to 1 at the highest, so color1 is the top colour. In a
    // mesh from 0 to 40, a vertex at 10 takes a quarter of color1 and three quarters of color2.
    // The vertex's former colour and alpha are replaced.
    engine::Color c{color2.r + (color1.r - color2.r) * h, color2.g + (color1.g - color2.g) * h,
                    color2.b + (color1.b - color2.b) * h, color2.a + (color1.a - color2.a) * h};
    v.color = engine::ToColor32(c);
  }
  vh.SwapStream(*list);
}

void TEffectUtils::ApplyPicMask(const engine::GameObject* to, engine::MeshBuilder& vh) {
  if (!Active(to)) return;
  VertexPool::Scoped list;
  vh.ReadStream(*list);
  if (list->empty()) return;
  // uv1 becomes the position within the mesh's own bounds, from 0 to 1: with x from -50 to 50, a
  // vertex at 0 gets 0.5.
  engine::Rect r = GetRect(*list);
  for (UIVertex& v : *list) {
    // A zero width or height maps to 0 rather than dividing by it.
    float u = r.width > 0 ? (v.position.x - r.x) / r.width : 0.0f;
    float w = r.height > 0 ? (v.position.y - r.y) / r.height : 0.0f;
    v.uv1 = {u, w, 0, 0};
  }
  vh.SwapStream(*list);
}

// Needs at least one vertex; an empty stream would leave the start values and give a negative
// size. ApplyPicMask checks for that first.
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
  // m ends as the largest squeezed coordinate and serves as the mirror line, so the two halves
  // meet even when the mesh does not fill the rect.
  float m = -std::numeric_limits<float>::infinity();
  for (UIVertex& v : *list) {
    float& c = at(v);
    // With a width of 100 and a pivot of 0.5, -50 stays at -50 and 50 moves to 0. The mirror line
    // is then 0, and the copy of -50 lands on 50.
    c = c + (p * size + c) * -0.5f;  // squeezed to half, the near edge kept
    m = std::max(m, c);
  }
  for (size_t i = list->size(); i-- > 0;) {  // mirrored in reverse, so the winding is kept
    // Copied before the push, so the original half stays as it is and only the appended vertex is
    // mirrored.
    UIVertex v = (*list)[i];
    at(v) = m + (m - at(v));
    list->push_back(v);
  }
  vh.SwapStream(*list);
}

}  // namespace redoubt
