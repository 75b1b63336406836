// The UI event dispatcher. While the current one is enabled, every frame it raycasts the mouse (or,
// while fingers are down, each touch) into the UI and delivers pointer events to the handlers found
// on the hit objects (see engine/input/PointerEventData.h). Disabling it blocks input to the UI (the
// host's CloseInput does that). The most recently enabled one is current.
//
// Per pointer, in one frame:
//   press:   potential-drag state reset; enter (touches); pointer down to the first down handler at
//            or above the hit (else the first click handler is the pressed object); click count
//            (+1 when the same object is pressed again within 0.3 s); initialise-potential-drag on
//            the first drag handler at or above the hit;
//   release: pointer up on the pressed object, then click when the release is over the same click
//            handler, then end drag when dragging; then exit/enter to what is under the pointer
//            (touches exit everything);
//   move:    exit and enter along the hierarchy as the hit changes;
//   drag:    while pressed and moving: begin drag once past `pixelDragThreshold` pixels from the
//            press (at once when the event's useDragThreshold is off), then drag. A drag taken by
//            another object than the pressed one ends the press without a click.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Weak.h"
#include "engine/input/PointerEventData.h"

namespace engine {

class EventSystem : public Component {
  REDOUBT_CLASS(EventSystem, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::current, nullptr>("current");
    d.template field<&Self::pixelDragThreshold>("pixelDragThreshold");
    d.template method<&Self::IsPointerOverGameObject>("IsPointerOverGameObject");
  }
  static EventSystem* current() { return Current().get(); }

  int pixelDragThreshold = 10;

  // Whether the pointer (the mouse without an id, else a finger id) is over a UI object.
  bool IsPointerOverGameObject(std::optional<int> pointerId) const;
  // The state of a pointer, null when it is not tracked (a finger that is up).
  const PointerEventData* PointerData(int pointerId) const;
  // The hits of the last raycast, topmost first.
  const std::vector<RaycastResult>& lastRaycast() const { return hits_; }

  void OnEnable() override { Current() = this; }
  void OnDisable() override;
  void Update() override;

 private:
  struct CurrentSlot {
    Weak<EventSystem> system;
  };
  static Weak<EventSystem>& Current() { return PerEngine<CurrentSlot>().system; }

  PointerEventData& Data(int pointerId);
  void Forget(int pointerId);
  GameObject* Cast(PointerEventData& d, Vector2 position);
  void ProcessPress(PointerEventData& d, GameObject* over, bool pressed, bool released, bool touch);
  void ProcessDrag(PointerEventData& d);
  void EnterExit(PointerEventData& d, GameObject* enter);

  std::vector<std::shared_ptr<PointerEventData>> pointers_;
  std::vector<RaycastResult> hits_;
};

}  // namespace engine
