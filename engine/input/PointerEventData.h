// What a pointer event tells its handler, and the handler interfaces pointer events are delivered to.
//
// A handler is any component implementing one of the I…Handler interfaces; the event system finds
// it by interface on the object a raycast hit, or on the nearest ancestor that has one.
#pragma once

#include <memory>
#include <vector>

#include "engine/Camera.h"
#include "engine/ClassDecl.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Weak.h"

namespace engine {

class Graphic;

// One hit of a raycast: the object, the graphic or collider hit, and where.
struct RaycastResult {
  REDOUBT_PLAIN_CLASS(RaycastResult)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::gameObjectPtr, nullptr>("gameObject");
    d.template field<&Self::distance>("distance");
    d.template field<&Self::sortingOrder>("sortingOrder");
    d.template field<&Self::depth>("depth");
    d.template field<&Self::screenPosition>("screenPosition");
    d.template field<&Self::worldPosition>("worldPosition");
    d.template property<&Self::isValid, nullptr>("isValid");
  }
  Weak<GameObject> gameObject;
  Weak<Camera> camera;  // the camera the hit was seen through (none for overlay canvases)
  float distance = 0;
  int sortingOrder = 0;
  int depth = 0;
  Vector2 screenPosition;
  Vector3 worldPosition;
  GameObject* gameObjectPtr() const { return gameObject.get(); }
  bool isValid() const { return gameObject.get() != nullptr; }
};

// The state of one pointer (the mouse, or one finger) as handlers see it. The event system owns one
// per pointer and hands the same object to every event of that pointer; scripts read it and may pass
// it on to another handler (a scroll view a nested item does not want to drag).
class PointerEventData : public std::enable_shared_from_this<PointerEventData> {
  REDOUBT_PLAIN_CLASS(PointerEventData)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::pointerId>("pointerId");
    d.template field<&Self::position>("position");
    d.template field<&Self::delta>("delta");
    d.template field<&Self::pressPosition>("pressPosition");
    d.template field<&Self::clickCount>("clickCount");
    d.template field<&Self::clickTime>("clickTime");
    d.template field<&Self::useDragThreshold>("useDragThreshold");
    d.template field<&Self::dragging>("dragging");
    d.template field<&Self::eligibleForClick>("eligibleForClick");
    d.template field<&Self::pointerCurrentRaycast>("pointerCurrentRaycast");
    d.template field<&Self::pointerPressRaycast>("pointerPressRaycast");
    d.template property<&Self::pressEventCamera, nullptr>("pressEventCamera");
    d.template property<&Self::enterEventCamera, nullptr>("enterEventCamera");
    d.template property<&Self::pointerPress, nullptr>("pointerPress");
    d.template property<&Self::pointerDrag, nullptr>("pointerDrag");
    d.template property<&Self::pointerEnter, nullptr>("pointerEnter");
    d.template property<&Self::rawPointerPress, nullptr>("rawPointerPress");
    d.template property<&Self::selectedObject, nullptr>("selectedObject");
    d.template method<&Self::IsPointerMoving>("IsPointerMoving");
  }

  int pointerId = -1;  // -1 the mouse's left button, else the finger id
  Vector2 position, delta, pressPosition;
  int clickCount = 0;
  double clickTime = -1e9;
  bool useDragThreshold = true;
  bool dragging = false;
  bool eligibleForClick = false;
  RaycastResult pointerCurrentRaycast, pointerPressRaycast;

  GameObject* pointerPress() const { return press.get(); }
  GameObject* pointerDrag() const { return drag.get(); }
  GameObject* pointerEnter() const { return enter.get(); }
  GameObject* rawPointerPress() const { return rawPress.get(); }
  // The object whose handler is running now.
  GameObject* selectedObject() const { return handling.get(); }
  Camera* pressEventCamera() const { return pressCamera.get(); }
  Camera* enterEventCamera() const { return enterCamera.get(); }
  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }

  Weak<GameObject> press, drag, enter, rawPress, lastPress, handling;
  Weak<Camera> pressCamera, enterCamera;
  std::vector<Weak<GameObject>> hovered;  // pointerEnter and its ancestors that got the enter event
};

// The event as scripts get it: the event system's own object (so a script sees and may change
// what later handlers see), or a copy of one made elsewhere.
inline std::shared_ptr<PointerEventData> SharedEventData(PointerEventData& e) {
  if (auto shared = e.weak_from_this().lock()) return shared;
  return std::make_shared<PointerEventData>(e);
}

struct IEventSystemHandler {
  virtual ~IEventSystemHandler() = default;
};
struct IPointerEnterHandler : virtual IEventSystemHandler {
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler : virtual IEventSystemHandler {
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IPointerDownHandler : virtual IEventSystemHandler {
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler : virtual IEventSystemHandler {
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler : virtual IEventSystemHandler {
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler : virtual IEventSystemHandler {
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler : virtual IEventSystemHandler {
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler : virtual IEventSystemHandler {
  virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler : virtual IEventSystemHandler {
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

// Lets a component on a hit object or any of its ancestors veto the hit at this point.
struct ICanvasRaycastFilter {
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) = 0;
};

// Delivering events: every enabled handler of kind I on one object, or the first object upwards
// that has one.
namespace events {

// The first enabled handler of kind I on this object.
template <class I>
I* HandlerOn(const GameObject& go) {
  if (!go.activeInHierarchy()) return nullptr;
  for (const auto& c : go.components())
    if (c->isActiveAndEnabled())
      if (I* h = dynamic_cast<I*>(c.get())) return h;
  return nullptr;
}

// The object, on this object or above it, whose handler of kind I would receive the event.
template <class I>
GameObject* GetEventHandler(GameObject* go) {
  for (; go; go = go->ParentObject())
    if (HandlerOn<I>(*go)) return go;
  return nullptr;
}

// How many enabled handlers of kind I the object carries.
template <class I>
int CountHandlers(const GameObject& go) {
  int n = 0;
  if (!go.activeInHierarchy()) return 0;
  for (const auto& c : go.components())
    if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) ++n;
  return n;
}

// Calls `call(handler)` on every enabled handler of kind I on `go`; returns whether there was one.
// Safe against handlers that destroy their object or add components while handling.
template <class I, class F>
bool Execute(GameObject* go, PointerEventData& data, F&& call) {
  if (!go) return false;
  Weak<GameObject> alive(go);
  bool any = false;
  data.handling = go;
  for (size_t i = 0; alive && i < go->components().size(); ++i) {
    Component* c = go->components()[i].get();
    if (!c->isActiveAndEnabled()) continue;
    if (I* h = dynamic_cast<I*>(c)) {
      any = true;
      call(*h);
    }
  }
  data.handling.reset();
  return any;
}

// Execute on the first object from `go` upwards that has a handler of kind I; returns that object.
template <class I, class F>
GameObject* ExecuteHierarchy(GameObject* go, PointerEventData& data, F&& call) {
  GameObject* target = GetEventHandler<I>(go);
  if (target) Execute<I>(target, data, call);
  return target;
}

}  // namespace events
}  // namespace engine
