#include "engine/input/GraphicRaycast.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <unordered_map>

#include "engine/Engine.h"
#include "engine/input/RectTransformUtility.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIFrame.h"

namespace engine {

// What a raycast needs of the UI, kept from one raycast to the next while nothing it depends on
// changed: every canvas that draws on its own, topmost first, each with its graphics topmost first,
// as boxes in the canvas's plane (tested like plain rects) and the 2D map into each graphic's rect.
//
// It is built again when a rect moved, resized, reparented or changed activity
// (RectTransform::changeCount), when what is drawn or its order changed (UIFrame's structure count:
// canvases, graphics enabled or disabled), when a component was added or removed anywhere, or when
// a camera canvas gained or lost its camera. What may change without any of these — a graphic's
// raycastTarget, whether a canvas group or filter is enabled, a group's blocksRaycasts, a canvas
// placed under a moving plain Transform — is read at each raycast. (A canvas enabled or disabled,
// or its sorting overridden, changes the structure count.)
struct GraphicRaycast::Cache {
  // A canvas group or raycast filter on a graphic's object or one of its ancestors, the first
  // component of an object first. A graphic's groups run up to the scene's root; its filters up to
  // the nearest object with a canvas that overrides sorting (drawn apart, so masks above it do not
  // clip it), that object's own filters included.
  struct Link {
    Component* component;
    CanvasGroup* group;            // in a group chain
    ICanvasRaycastFilter* filter;  // in a filter chain
    int32_t up;                    // the next link, -1 at the chain's end
  };
  struct Chains {
    int32_t groups = -1, filters = -1;
  };
  struct Box {
    float xMin, yMin, xMax, yMax;
    bool Contains(Vector2 p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
  };
  struct Target {
    Graphic* graphic;
    Chains chains;
    int depth;
    // In the canvas's plane: local = inverse · (point − origin). Otherwise `world` is its matrix.
    bool planar;
    float inverse[4];
    Vector2 origin;
    float z;  // its plane's offset from the canvas's, along the canvas's z (planar overlays only)
    Rect rect;
    uint32_t world;
  };
  struct Space {
    Canvas* canvas;
    Canvas* root;
    bool overlay;          // no camera: the canvas's world is the screen
    bool plainAncestors;   // placed by a plain Transform, which moves without a rect change
    Matrix4x4 toWorld, toLocal;
    bool invertible;
    int sortingOrder, canvasOrder;
    uint32_t begin, end;
  };

  bool built = false;
  uint64_t rects = 0, structure = 0, components = 0;
  std::vector<Space> spaces;
  std::vector<Target> targets;
  std::vector<Box> boxes;
  std::vector<Link> links;
  std::vector<Matrix4x4> worlds;
  // Scratch space for building, kept so that a rebuild allocates nothing once warm.
  std::vector<GameObject*> ancestors;
  std::vector<Space> scratchSpaces;
  std::vector<Target> scratchTargets;
  std::vector<Box> scratchBoxes;

  static Camera* CameraOf(const Canvas& root) {
    return root.renderMode() != RenderMode::ScreenSpaceOverlay ? root.worldCamera.get() : nullptr;
  }

  bool Current(const UIFrame& frame) const {
    if (!built || rects != RectTransform::changeCount() || structure != frame.structureChangeCount() ||
        components != GameObject::componentChangeCount())
      return false;
    for (const Space& s : spaces)
      if (s.overlay != (CameraOf(*s.root) == nullptr)) return false;
    return true;
  }

  // What a component's class is to raycasts, found by dynamic_cast once per class (a cast that
  // fails costs a walk over the class's bases by name, which a walk over every graphic cannot pay).
  enum Kind : uint8_t { kCanvas = 1, kGraphic = 2, kGroup = 4, kFilter = 8 };
  std::unordered_map<const std::type_info*, uint8_t> kinds;
  uint8_t KindOf(Component* c) {
    const std::type_info* type = &typeid(*c);
    if (type == lastType) return lastKind;
    auto [it, fresh] = kinds.try_emplace(type, 0);
    if (fresh)
      it->second = static_cast<uint8_t>((dynamic_cast<Canvas*>(c) ? kCanvas : 0) | (dynamic_cast<Graphic*>(c) ? kGraphic : 0) |
                                        (dynamic_cast<CanvasGroup*>(c) ? kGroup : 0) |
                                        (dynamic_cast<ICanvasRaycastFilter*>(c) ? kFilter : 0));
    lastType = type;
    lastKind = it->second;
    return lastKind;
  }
  const std::type_info* lastType = nullptr;
  uint8_t lastKind = 0;

  // The chains of `go` from those of its parent.
  Chains PushLinks(const GameObject& go, Chains up) {
    const auto& comps = go.components();
    for (const auto& comp : comps) {
      Component* c = comp.get();
      if ((KindOf(c) & kCanvas) && c->isActiveAndEnabled() && static_cast<Canvas*>(c)->overrideSorting()) up.filters = -1;
    }
    for (size_t i = comps.size(); i-- > 0;) {
      Component* c = comps[i].get();
      uint8_t kind = KindOf(c);
      if (kind & kGroup) {
        links.push_back({c, static_cast<CanvasGroup*>(c), nullptr, up.groups});
        up.groups = static_cast<int32_t>(links.size() - 1);
      }
      if (kind & kFilter) {
        links.push_back({c, nullptr, dynamic_cast<ICanvasRaycastFilter*>(c), up.filters});
        up.filters = static_cast<int32_t>(links.size() - 1);
      }
    }
    return up;
  }

  void Build(const UIFrame& frame) {
    spaces.clear();
    targets.clear();
    boxes.clear();
    links.clear();
    worlds.clear();
    const auto& canvases = frame.canvases();
    for (size_t i = 0; i < canvases.size(); ++i) {
      Canvas* canvas = canvases[i];
      if (!canvas->isActiveAndEnabled() || !canvas->isDrawRoot()) continue;
      Space& s = spaces.emplace_back();
      s.canvas = canvas;
      s.root = canvas->rootCanvas();
      s.overlay = CameraOf(*s.root) == nullptr;
      s.sortingOrder = canvas->sortingOrder();
      s.canvasOrder = static_cast<int>(i);
      s.toWorld = canvas->transform()->localToWorldMatrix();
      s.invertible = s.toWorld.InverseAffine(s.toLocal);
      // The links of the canvas's ancestors, the nearest last pushed.
      ancestors.clear();
      s.plainAncestors = !canvas->gameObject()->rectTransform();
      for (GameObject* go = canvas->gameObject()->ParentObject(); go; go = go->ParentObject()) {
        ancestors.push_back(go);
        if (!go->rectTransform()) s.plainAncestors = true;
      }
      Chains head;
      for (size_t k = ancestors.size(); k-- > 0;) head = PushLinks(*ancestors[k], head);
      s.begin = static_cast<uint32_t>(targets.size());
      int depth = 0;
      Visit(*canvas->transform(), s, head, Matrix4x4{}, depth);
      s.end = static_cast<uint32_t>(targets.size());
      // Drawn later is hit first.
      std::reverse(targets.begin() + s.begin, targets.end());
      std::reverse(boxes.begin() + s.begin, boxes.end());
    }
    // Overlay canvases above the others, then the higher sorting order, then the one enabled later;
    // each space's targets move with it.
    std::vector<Space>& sorted = scratchSpaces;
    sorted.assign(spaces.begin(), spaces.end());
    std::sort(sorted.begin(), sorted.end(), [](const Space& a, const Space& b) {
      if (a.overlay != b.overlay) return a.overlay;
      if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
      return a.canvasOrder > b.canvasOrder;
    });
    std::vector<Target>& orderedTargets = scratchTargets;
    std::vector<Box>& orderedBoxes = scratchBoxes;
    orderedTargets.clear();
    orderedBoxes.clear();
    for (Space& s : sorted) {
      uint32_t begin = static_cast<uint32_t>(orderedTargets.size());
      orderedTargets.insert(orderedTargets.end(), targets.begin() + s.begin, targets.begin() + s.end);
      orderedBoxes.insert(orderedBoxes.end(), boxes.begin() + s.begin, boxes.begin() + s.end);
      s.end = begin + (s.end - s.begin);
      s.begin = begin;
    }
    spaces.swap(sorted);
    targets.swap(orderedTargets);
    boxes.swap(orderedBoxes);
    rects = RectTransform::changeCount();
    structure = frame.structureChangeCount();
    components = GameObject::componentChangeCount();
    built = true;
  }

  // `toCanvas` maps the transform's local space into the canvas's.
  void Visit(Transform& t, Space& s, Chains head, const Matrix4x4& toCanvas, int& depth) {
    GameObject& go = *t.gameObject();
    if (!go.activeInHierarchy()) return;
    Graphic* graphic = nullptr;
    for (const auto& comp : go.components()) {
      Component* c = comp.get();
      uint8_t kind = KindOf(c);
      if (!(kind & (kCanvas | kGraphic)) || !c->isActiveAndEnabled()) continue;
      if (kind & kCanvas) {
        auto* canvas = static_cast<Canvas*>(c);
        if (canvas != s.canvas && canvas->isDrawRoot()) return;  // a space of its own
      } else if (!graphic) {
        graphic = static_cast<Graphic*>(c);
      }
    }
    head = PushLinks(go, head);
    if (graphic) {
      ++depth;
      if (RectTransform* rt = graphic->rectTransform()) Add(*graphic, *rt, s, head, toCanvas, depth);
    }
    for (Transform* child : t.children())
      Visit(*child, s, head, toCanvas * Matrix4x4::TRS(child->localPosition(), child->localRotation(), child->localScale()),
            depth);
  }

  void Add(Graphic& g, const RectTransform& rt, const Space& s, Chains head, const Matrix4x4& m, int depth) {
    Target target{};
    target.graphic = &g;
    target.chains = head;
    target.depth = depth;
    target.rect = rt.rect();
    const float* a = m.m;
    // An overlay canvas lying flat on the screen sees every parallel plane the same way.
    bool flatOverlay = s.overlay && s.toWorld.m[2] == 0 && s.toWorld.m[6] == 0;
    const float kFlat = 1e-6f;
    target.planar = std::fabs(a[2]) <= kFlat && std::fabs(a[6]) <= kFlat && (flatOverlay || std::fabs(a[14]) <= 1e-4f);
    Box box{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    if (target.planar) {
      float det = a[0] * a[5] - a[4] * a[1];
      if (!(std::fabs(det) > 1e-20f)) return;  // flattened: never hit
      target.inverse[0] = a[5] / det;
      target.inverse[1] = -a[1] / det;
      target.inverse[2] = -a[4] / det;
      target.inverse[3] = a[0] / det;
      target.origin = {a[12], a[13]};
      target.z = a[14];
      Vector2 lo = target.rect.min(), hi = target.rect.max();
      const Vector2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
      box = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
      for (Vector2 c : corners) {
        float x = a[0] * c.x + a[4] * c.y + a[12], y = a[1] * c.x + a[5] * c.y + a[13];
        box = {std::min(box.xMin, x), std::min(box.yMin, y), std::max(box.xMax, x), std::max(box.yMax, y)};
      }
      // A little slack: the exact test decides at the edges.
      float slack = 1e-4f * (std::fabs(box.xMax) + std::fabs(box.yMax) + std::fabs(box.xMin) + std::fabs(box.yMin) + 1);
      box = {box.xMin - slack, box.yMin - slack, box.xMax + slack, box.yMax + slack};
    } else {
      target.world = static_cast<uint32_t>(worlds.size());
      worlds.push_back(s.toWorld * m);
    }
    targets.push_back(target);
    boxes.push_back(box);
  }

  // Canvas groups first (the nearest enabled one decides, up to one ignoring its parents), then
  // every enabled filter.
  bool Accepts(Chains chains, Vector2 screen, Camera* camera) const {
    for (int32_t i = chains.groups; i >= 0; i = links[static_cast<size_t>(i)].up) {
      const Link& l = links[static_cast<size_t>(i)];
      if (l.group->isActiveAndEnabled()) {
        if (!l.group->blocksRaycasts) return false;
        if (l.group->ignoreParentGroups()) break;
      }
    }
    for (int32_t i = chains.filters; i >= 0; i = links[static_cast<size_t>(i)].up) {
      const Link& l = links[static_cast<size_t>(i)];
      if (l.component->isActiveAndEnabled() && !l.filter->IsRaycastLocationValid(screen, camera)) return false;
    }
    return true;
  }

  void Raycast(Vector2 screen, std::vector<RaycastResult>& out) {
    constexpr float kOverlayRayStart = -10000;  // as RectTransformUtility: in front of any rect
    for (Space& s : spaces) {
      Camera* camera = s.overlay ? nullptr : CameraOf(*s.root);
      if (s.plainAncestors) {
        Matrix4x4 now = s.canvas->transform()->localToWorldMatrix();
        if (std::memcmp(now.m, s.toWorld.m, sizeof now.m) != 0) {
          s.toWorld = now;
          s.invertible = now.InverseAffine(s.toLocal);
        }
      }
      // Where the ray meets the canvas's plane, in the canvas's space.
      Ray ray = camera ? camera->ScreenPointToRay(screen) : Ray{{screen.x, screen.y, kOverlayRayStart}, {0, 0, 1}};
      bool onPlane = false;
      Vector2 p;
      if (s.invertible) {
        Vector3 o = s.toLocal.MultiplyPoint(ray.origin);
        Vector3 d = s.toLocal.MultiplyPoint(ray.origin + ray.direction) - o;
        if (std::fabs(d.z) > 1e-6f * d.magnitude()) {
          float t = -o.z / d.z;
          if (t >= 0) {
            onPlane = true;
            p = {o.x + d.x * t, o.y + d.y * t};
          }
        }
      }
      for (uint32_t i = s.begin; i < s.end; ++i) {
        // Off the plane only graphics out of it can be hit (their boxes hold every point).
        if (onPlane ? !boxes[i].Contains(p) : targets[i].planar) continue;
        const Target& target = targets[i];
        Vector2 local;
        Vector3 world;
        if (target.planar) {
          Vector2 q = p - target.origin;
          local = {target.inverse[0] * q.x + target.inverse[2] * q.y, target.inverse[1] * q.x + target.inverse[3] * q.y};
          if (!target.rect.Contains(local)) continue;
          world = s.toWorld.MultiplyPoint({p.x, p.y, target.z});
        } else {
          const Matrix4x4& m = worlds[target.world];
          if (!RectTransformUtility::ScreenPointToLocalPointInSpace(m, screen, camera, local) || !target.rect.Contains(local))
            continue;
          world = m.MultiplyPoint({local.x, local.y, 0});
        }
        Graphic& g = *target.graphic;
        if (!g.raycastTarget || !g.isActiveAndEnabled() || !Accepts(target.chains, screen, camera)) continue;
        RaycastResult& r = out.emplace_back();
        r.gameObject = g.gameObject();
        r.camera = camera;
        r.worldPosition = world;
        r.distance = camera ? (world - camera->transform()->position()).magnitude() : 0;
        r.sortingOrder = s.sortingOrder;
        r.depth = target.depth;
        r.screenPosition = screen;
      }
    }
  }
};

void GraphicRaycast::Raycast(Vector2 screen, std::vector<RaycastResult>& out) {
  out.clear();
  UIFrame* frame = UIFrame::Current();
  if (!frame) return;
  Cache& cache = PerEngine<Cache>();
  if (!cache.Current(*frame)) cache.Build(*frame);
  cache.Raycast(screen, out);
}

}  // namespace engine
