/*
 * Keeps the engine's list of enabled renderers, builds their triangles and sorts them for a
 * camera. Content goes from PopulateMesh into a local mesh, which worldMesh transforms and caches;
 * CollectForCamera uses the bounds of that result to order the renderers. Changed content must be
 * flagged through MarkMeshDirty, or the cached mesh is returned.
 */
#include "engine/Renderer.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/ui/UIVertex.h"

namespace engine {
namespace {

struct SortingLayerList {
  std::vector<std::string> names{"Default"};
};

struct EnabledRenderers {
  std::vector<Renderer*> list;
};

}  // namespace

void SceneMesh::AddQuad(const SceneVertex (&corners)[4], const Texture2D* texture) {
  auto first = static_cast<uint32_t>(vertices.size());
  // Corners go round the quad, so these six indices give two triangles sharing the diagonal from
  // corner 0 to corner 2.
  for (int i : {0, 1, 2, 2, 3, 0}) vertices.push_back(corners[i]);
  // Neighbouring quads with one texture share a part: textures A, A, B give parts (first 0, count
  // 12) and (first 12, count 6).
  if (parts.empty() || parts.back().texture != texture) parts.push_back({texture, first, 0});
  parts.back().count += 6;
}

void SortingLayers::Set(std::vector<std::string> namesInOrder) {
  // ValueOf measures from "Default", so the list must contain it.
  if (std::find(namesInOrder.begin(), namesInOrder.end(), "Default") == namesInOrder.end())
    namesInOrder.insert(namesInOrder.begin(), "Default");
  PerEngine<SortingLayerList>().names = std::move(namesInOrder);
}

int SortingLayers::ValueOf(std::string_view name) {
  const auto& names = PerEngine<SortingLayerList>().names;
  auto at = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  auto index = at(name);
  if (index == static_cast<long>(names.size())) return 0;
  // With the list Back, Default, Front the values are -1, 0 and 1.
  return static_cast<int>(index - at("Default"));
}

std::shared_ptr<Material> Renderer::material() {
  // Cloned once and then kept until a setter replaces it. After SetMaterial both pointers hold the
  // same object, so nothing is cloned.
  if (!own_ && shared_) own_ = shared_->Clone();
  return own_;
}

void Renderer::OnEnable() { PerEngine<EnabledRenderers>().list.push_back(this); }

void Renderer::OnDisable() {
  // With no current engine, or no list in it, there is nothing to leave, so disabling does
  // nothing.
  if (Engine* engine = Engine::TryCurrent())
    if (auto* slot = engine->FindSlot<EnabledRenderers>()) std::erase(slot->list, this);
}

const std::vector<Renderer*>& Renderer::enabledRenderers() { return PerEngine<EnabledRenderers>().list; }

const SceneMesh& Renderer::worldMesh() {
  const Transform* t = transform();
  uint64_t stamp = t ? t->changeStamp() : 0;
  if (builtVersion_ == contentVersion_ && builtStamp_ == stamp) return world_;
  // A renderer that only moved keeps its local mesh and just has it transformed again.
  if (builtVersion_ != contentVersion_) {
    local_.Clear();
    PopulateMesh(local_);
  }
  builtVersion_ = contentVersion_;
  builtStamp_ = stamp;
  world_.Clear();
  world_.parts = local_.parts;
  world_.vertices.reserve(local_.vertices.size());
  Matrix4x4 toWorld = t ? t->localToWorldMatrix() : Matrix4x4{};
  for (SceneVertex v : local_.vertices) {
    v.position = toWorld.MultiplyPoint(v.position);
    world_.vertices.push_back(v);
  }
  if (!world_.vertices.empty()) {
    // Starts from a real vertex; starting from zero would stretch the box to the world origin.
    Vector3 lo = world_.vertices.front().position, hi = lo;
    for (const SceneVertex& v : world_.vertices) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    world_.boundsMin = lo;
    world_.boundsMax = hi;
  }
  return world_;
}

void Renderer::CollectForCamera(const Camera& camera, std::vector<Renderer*>& out) {
  struct Entry {
    Renderer* renderer;
    int layer;
    float distance;
  };
  const Transform* eye = camera.transform();
  Vector3 from = eye->position(), forward = eye->TransformDirection({0, 0, 1});
  std::vector<Entry> entries;
  // worldMesh may run PopulateMesh inside this loop, so a PopulateMesh must not enable or disable
  // renderers: that would change the list being walked.
  for (Renderer* r : enabledRenderers()) {
    const SceneMesh& mesh = r->worldMesh();
    if (mesh.empty()) continue;
    // Depth along the view direction, not straight-line distance: a centre 5 ahead and 100 to the
    // side counts as 5.
    entries.push_back({r, SortingLayers::ValueOf(r->sortingLayerName), Vector3::Dot(mesh.boundsCenter() - from, forward)});
  }
  // The sort must be stable, as full ties rely on it to keep the order of enabling.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.renderer->sortingOrder != b.renderer->sortingOrder) return a.renderer->sortingOrder < b.renderer->sortingOrder;
    return a.distance > b.distance;
  });
  out.clear();
  for (const Entry& e : entries) out.push_back(e.renderer);
}

void SpriteRenderer::PopulateMesh(SceneMesh& local) {
  if (!sprite_) return;
  // A zero or negative value would break the divisions below, so it counts as 100.
  float ppu = sprite_->pixelsPerUnit() > 0 ? sprite_->pixelsPerUnit() : 100;
  Rect rect = sprite_->rect();
  // The pivot is in pixels from the lower-left corner: a 200×100 rect with pivot (100, 50) at 100
  // pixels per unit spans (-1, -0.5) to (1, 0.5).
  Vector2 lo = -sprite_->pivot() / ppu, hi = lo + rect.size() / ppu;
  Vector4 uv = sprite_->outerUV();
  Color32 c = ToColor32(color_);
  const SceneVertex corners[4] = {{{lo.x, lo.y, 0}, c, {uv.x, uv.y}},
                                  {{lo.x, hi.y, 0}, c, {uv.x, uv.w}},
                                  {{hi.x, hi.y, 0}, c, {uv.z, uv.w}},
                                  {{hi.x, lo.y, 0}, c, {uv.z, uv.y}}};
  local.AddQuad(corners, sprite_->texture().get());
}

}  // namespace engine
