#include "engine/input/GraphicRaycast.h"

#include <algorithm>

#include "engine/input/RectTransformUtility.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIFrame.h"

namespace engine {

namespace {

// Whether the canvas groups from `go` upwards let raycasts through (a group ignoring its parents
// ends the climb).
bool AncestorsBlock(const GameObject* go) {
  for (; go; go = go->ParentObject())
    for (const auto& c : go->components())
      if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()); group && group->isActiveAndEnabled()) {
        if (!group->blocksRaycasts) return false;
        if (group->ignoreParentGroups()) return true;
      }
  return true;
}

// Asks the filters from `go` upwards; a canvas that overrides sorting is drawn apart from what lies
// above it (masks above do not clip it), so the climb ends with its object.
bool FiltersAccept(GameObject* go, Vector2 screen, Camera* camera) {
  for (; go; go = go->ParentObject()) {
    bool last = false;
    for (const auto& c : go->components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c.get()))
        if (!filter->IsRaycastLocationValid(screen, camera)) return false;
      if (auto* canvas = dynamic_cast<const Canvas*>(c.get()); canvas && canvas->overrideSorting()) last = true;
    }
    if (last) break;
  }
  return true;
}

}  // namespace

struct GraphicRaycast::Walk {
  Canvas* root;
  Camera* camera;
  Vector2 screen;
  int overlay, sortingOrder, canvasOrder;
  int depth = 0;
  std::vector<RaycastResult>& out;

  // `parentToWorld` is the parent's local-to-world matrix, carried down so that each level costs
  // one product instead of a walk to the root.
  void Visit(Transform& t, bool blocks, const Matrix4x4& parentToWorld) {
    GameObject& go = *t.gameObject();
    if (!go.activeInHierarchy()) return;
    Matrix4x4 toWorld = parentToWorld * Matrix4x4::TRS(t.localPosition(), t.localRotation(), t.localScale());
    Graphic* graphic = nullptr;
    for (const auto& comp : go.components()) {
      Component* c = comp.get();
      if (!c->isActiveAndEnabled()) continue;
      if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
        blocks = group->ignoreParentGroups() ? group->blocksRaycasts : blocks && group->blocksRaycasts;
      } else if (auto* canvas = dynamic_cast<Canvas*>(c)) {
        if (canvas != root && canvas->isDrawRoot()) return;  // walked as its own entry
      } else if (!graphic) {
        graphic = dynamic_cast<Graphic*>(c);
      }
    }
    if (graphic) {
      ++depth;
      if (blocks && graphic->raycastTarget) Test(*graphic, toWorld);
    }
    for (Transform* child : t.children()) Visit(*child, blocks, toWorld);
  }

  void Test(Graphic& g, const Matrix4x4& toWorld) {
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInSpace(toWorld, screen, camera, local)) return;
    RectTransform* rt = g.rectTransform();
    if (!rt || !rt->rect().Contains(local)) return;
    if (!FiltersAccept(g.gameObject(), screen, camera)) return;
    RaycastResult& r = out.emplace_back();
    r.gameObject = g.gameObject();
    r.camera = camera;
    r.worldPosition = toWorld.MultiplyPoint(local);
    r.distance = camera ? (r.worldPosition - camera->transform()->position()).magnitude() : 0;
    r.sortingOrder = sortingOrder;
    r.depth = depth;
    r.screenPosition = screen;
    keys.push_back({overlay, sortingOrder, canvasOrder, depth});
  }

  struct Key {
    int overlay, sortingOrder, canvasOrder, depth;
  };
  std::vector<Key>& keys;
};

void GraphicRaycast::Raycast(Vector2 screen, std::vector<RaycastResult>& out) {
  out.clear();
  UIFrame* frame = UIFrame::Current();
  if (!frame) return;
  static std::vector<Walk::Key> keys;  // frame loop only; kept to reuse its capacity
  keys.clear();
  const auto& canvases = frame->canvases();
  for (size_t i = 0; i < canvases.size(); ++i) {
    Canvas* canvas = canvases[i];
    if (!canvas->isActiveAndEnabled() || !canvas->isDrawRoot()) continue;
    GameObject* parent = canvas->gameObject()->ParentObject();
    if (parent && !AncestorsBlock(parent)) continue;
    Canvas* root = canvas->rootCanvas();
    Camera* camera = root && root->renderMode() != RenderMode::ScreenSpaceOverlay ? root->worldCamera.get() : nullptr;
    int overlay = camera ? 0 : 1;
    Walk walk{canvas, camera, screen, overlay, canvas->sortingOrder(), static_cast<int>(i), 0, out, keys};
    Transform* parentTransform = canvas->transform()->parent();
    walk.Visit(*canvas->transform(), true, parentTransform ? parentTransform->localToWorldMatrix() : Matrix4x4{});
  }
  if (out.size() < 2) return;
  // Sort indices by key, topmost first, then permute in place (no allocation once warm).
  static std::vector<uint32_t> order;
  order.resize(out.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const Walk::Key &x = keys[a], &y = keys[b];
    if (x.overlay != y.overlay) return x.overlay > y.overlay;
    if (x.sortingOrder != y.sortingOrder) return x.sortingOrder > y.sortingOrder;
    if (x.canvasOrder != y.canvasOrder) return x.canvasOrder > y.canvasOrder;
    return x.depth > y.depth;
  });
  static std::vector<RaycastResult> sorted;
  sorted.clear();
  for (uint32_t i : order) sorted.push_back(std::move(out[i]));
  out.swap(sorted);
}

}  // namespace engine
