// A camera's scene pass: the scene's renderers and the canvases this camera draws, in the engine's
// drawing order for transparent geometry (sorting layer, sorting order, then from far to near along
// the camera's view, then enabling order), each drawn in world space through the camera.
#include <algorithm>
#include <variant>

#include "engine/Renderer.h"
#include "engine/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UIFrame.h"

namespace engine::render {
namespace {

struct SceneItem {
  int layer = 0;
  int sortingOrder = 0;
  float depth = 0;  // along the camera's forward axis
  std::variant<engine::Renderer*, const CanvasDrawList*> what;
};

}  // namespace

void Renderer::DrawScene(const Camera& camera) {
  const Transform& eye = *camera.transform();
  Vector3 from = eye.position(), forward = eye.TransformDirection({0, 0, 1});
  auto depthOf = [&](Vector3 p) { return Vector3::Dot(p - from, forward); };
  std::vector<SceneItem> items;
  engine::Renderer::CollectForCamera(camera, sceneRenderers_);
  for (engine::Renderer* r : sceneRenderers_)
    items.push_back({SortingLayers::ValueOf(r->sortingLayerName), r->sortingOrder, depthOf(r->worldMesh().boundsCenter()), r});
  // Canvases are on the "Default" sorting layer.
  if (UIFrame* ui = UIFrame::Current())
    for (const CanvasDrawList& canvas : ui->drawList().canvases)
      if (canvas.renderMode == RenderMode::WorldSpace ||
          (canvas.renderMode == RenderMode::ScreenSpaceCamera && canvas.cameraId == camera.GetInstanceID()))
        items.push_back({0, canvas.sortingOrder, depthOf(canvas.worldOrigin), &canvas});
  if (items.empty()) return;
  // The renderers come sorted already; this places the canvases among them by the same rule.
  std::stable_sort(items.begin(), items.end(), [](const SceneItem& a, const SceneItem& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    return a.depth > b.depth;
  });

  SetCameraView(camera);
  for (const SceneItem& item : items) {
    if (auto* canvas = std::get_if<const CanvasDrawList*>(&item.what)) {
      DrawCanvas(**canvas);
      continue;
    }
    engine::Renderer& r = *std::get<engine::Renderer*>(item.what);
    const SceneMesh& mesh = r.worldMesh();
    for (const SceneMeshPart& part : mesh.parts) {
      sceneVertices_.clear();
      for (uint32_t i = part.first; i < part.first + part.count && i < mesh.vertices.size(); ++i) {
        const SceneVertex& v = mesh.vertices[i];
        sceneVertices_.push_back({v.position.x, v.position.y, v.position.z, v.color, v.uv.x, v.uv.y, 0, 0});
      }
      Draw({.material = r.drawMaterial(), .texture = part.texture, .vertices = sceneVertices_});
    }
  }
  SetPixelView();
}

}  // namespace engine::render
