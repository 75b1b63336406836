/*
 * Turns the frame's touches, or the mouse when no finger is involved, into handler calls. For each
 * pointer, Update raycasts the position, then handles press and release, then hover changes, then
 * dragging; a released finger stops after the first of these. The steps share one
 * PointerEventData, which carries the pressed, dragged and hovered objects from frame to frame.
 * Handlers can destroy objects, so code that goes on after a call reads them back through weak
 * references.
 */
#include "engine/EventSystem.h"

#include <algorithm>

#include "engine/gui/ImmediateGUI.h"
#include "engine/input/GraphicRaycast.h"

namespace engine {

namespace {
constexpr double kMultiClickTime = 0.3;
constexpr int kMousePointer = -1;

bool IsAncestorOrSelf(const GameObject* ancestor, const GameObject* go) {
  for (; go; go = go->ParentObject())
    if (go == ancestor) return true;
  return false;
}
}  // namespace

// Finds the pointer's state or creates it on first use. The vector holds shared pointers, so a
// returned reference stays valid when another pointer is added and the vector grows.
PointerEventData& EventSystem::Data(int pointerId) {
  for (auto& p : pointers_)
    if (p->pointerId == pointerId) return *p;
  auto& p = pointers_.emplace_back(std::make_shared<PointerEventData>());
  p->pointerId = pointerId;
  p->hovered.reserve(8);
  return *p;
}

void EventSystem::Forget(int pointerId) {
  std::erase_if(pointers_, [&](const auto& p) { return p->pointerId == pointerId; });
}

const PointerEventData* EventSystem::PointerData(int pointerId) const {
  for (const auto& p : pointers_)
    if (p->pointerId == pointerId) return p.get();
  return nullptr;
}

// Answers from the hover state the last EnterExit left, without a new raycast. A pointer that is
// not tracked is over nothing.
bool EventSystem::IsPointerOverGameObject(std::optional<int> pointerId) const {
  const PointerEventData* d = PointerData(pointerId.value_or(kMousePointer));
  return d && d->enter;
}

// Moves the pointer and returns the topmost object hit, or null. The delta must be taken before
// the position is overwritten: going from (10, 10) to (14, 10) gives (4, 0). hits_ is shared by
// the pointers, so it keeps the result of the latest cast.
GameObject* EventSystem::Cast(PointerEventData& d, Vector2 position) {
  d.delta = position - d.position;
  d.position = position;
  GraphicRaycast::Raycast(position, hits_);
  if (gui::ImmediateGUI::TakesPointerAt(position)) hits_.clear();  // the GUI's widgets are over the UI
  if (hits_.empty()) d.pointerCurrentRaycast = {};
  else d.pointerCurrentRaycast = hits_.front();
  return d.pointerCurrentRaycast.gameObject.get();
}

void EventSystem::Update() {
  if (Current().get() != this) return;
  Input& input = Engine::Current().input();
  bool touching = !input.touches().empty();
  for (const Touch& t : input.touches()) {
    // A new finger's first delta is measured from where it lands.
    bool began = t.phase == TouchPhase::Began;
    PointerEventData& d = Data(t.fingerId);
    if (began) d.position = t.position;
    // Handlers run inside the calls below and may destroy this component along with its pointer
    // list; the checks on this reference end the loop before either is used again.
    Weak<EventSystem> alive(this);
    GameObject* over = Cast(d, t.position);
    bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    ProcessPress(d, over, began, released, true);
    if (!alive) return;
    if (released) {
      // A later touch with the same finger id starts from empty state, so its click count begins
      // at 1 again. The mouse's state is kept between clicks.
      Forget(t.fingerId);
      continue;
    }
    // Enter/exit follows the finger while it is down.
    EnterExit(d, d.pointerCurrentRaycast.gameObject.get());
    ProcessDrag(d);
    if (!alive) return;
  }
  // Fingers drive the emulated mouse too: deliver them once.
  if (touching || input.mouseFromTouches()) return;
  PointerEventData& d = Data(kMousePointer);
  GameObject* over = Cast(d, input.mousePosition());
  Weak<EventSystem> alive(this);
  ProcessPress(d, over, input.GetMouseButtonDown(0), input.GetMouseButtonUp(0), false);
  if (!alive) return;
  EnterExit(d, d.pointerCurrentRaycast.gameObject.get());
  ProcessDrag(d);
}

// The mouse can go down and up within one frame. Press is handled first, so the release then finds
// the object that was just pressed.
void EventSystem::ProcessPress(PointerEventData& d, GameObject* over, bool pressed, bool released, bool touch) {
  if (pressed) {
    d.eligibleForClick = true;
    d.delta = {};
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    d.pressCamera = d.pointerCurrentRaycast.camera;
    if (touch) EnterExit(d, over);
    // The down handler may destroy the hit object, so the raw pointer is read again afterwards and
    // becomes null in that case.
    Weak<GameObject> overAlive(over);
    GameObject* pressedGo =
        events::ExecuteHierarchy<IPointerDownHandler>(over, d, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    over = overAlive.get();
    if (!pressedGo) pressedGo = events::GetEventHandler<IPointerClickHandler>(over);
    double now = Engine::Current().time().unscaledTime;
    // The gap is measured between successive presses in unscaled time, so the time scale does not
    // stretch it. Presses on one object at 10.0, 10.2 and 10.6 s count 1, 2 and 1, as the last gap
    // of 0.4 s is too long.
    if (pressedGo && pressedGo == d.lastPress.get() && now - d.clickTime < kMultiClickTime) ++d.clickCount;
    else d.clickCount = 1;
    d.clickTime = now;
    d.press = pressedGo;
    d.rawPress = over;
    // The drag target is chosen once, at the press, and keeps receiving the drag after the pointer
    // has left it.
    d.drag = events::GetEventHandler<IDragHandler>(over);
    events::Execute<IInitializePotentialDragHandler>(d.drag.get(), d, [&](IInitializePotentialDragHandler& h) {
      h.OnInitializePotentialDrag(d);
    });
  }
  if (released) {
    events::Execute<IPointerUpHandler>(d.press.get(), d, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // The click handler is looked up again from what is under the pointer now. If a child took the
    // pointer down but its parent has the click handler, the two differ and no click is sent.
    GameObject* clickHandler = events::GetEventHandler<IPointerClickHandler>(d.pointerCurrentRaycast.gameObject.get());
    if (d.press && d.press.get() == clickHandler && d.eligibleForClick)
      events::Execute<IPointerClickHandler>(d.press.get(), d, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    d.eligibleForClick = false;
    d.lastPress = d.press;
    d.press.reset();
    d.rawPress.reset();
    if (d.dragging) events::Execute<IEndDragHandler>(d.drag.get(), d, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.dragging = false;
    d.drag.reset();
    GameObject* now = d.pointerCurrentRaycast.gameObject.get();
    if (touch) {
      EnterExit(d, nullptr);
    } else if (now != d.enter.get()) {
      // Going through null makes the mouse exit the whole old hierarchy and enter the new one, so
      // shared parents get an exit and an enter too, unlike in a plain move.
      EnterExit(d, nullptr);
      EnterExit(d, now);
    }
  }
}

void EventSystem::ProcessDrag(PointerEventData& d) {
  if (!d.IsPointerMoving() || !d.drag) return;
  if (!d.dragging) {
    Vector2 moved = d.position - d.pressPosition;
    float threshold = static_cast<float>(pixelDragThreshold);
    // Squared lengths are compared, which avoids a square root. With a threshold of 10, a move of
    // (6, 7) gives 85 < 100 and waits; (6, 8) gives exactly 100 and begins the drag.
    if (d.useDragThreshold && moved.x * moved.x + moved.y * moved.y < threshold * threshold) return;
    events::Execute<IBeginDragHandler>(d.drag.get(), d, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
    d.dragging = true;
  }
  // When the pressed object is also the drag target the press is kept, so releasing over it can
  // still click after the drag.
  if (d.press && d.press != d.drag) {
    events::Execute<IPointerUpHandler>(d.press.get(), d, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    d.eligibleForClick = false;
    d.lastPress = d.press;
    d.press.reset();
    d.rawPress.reset();
  }
  events::Execute<IDragHandler>(d.drag.get(), d, [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::EnterExit(PointerEventData& d, GameObject* enter) {
  // An entered object that has since been destroyed also reads as null here, so its surviving
  // parents still get their exit before anything new is entered.
  if (!enter || !d.enter) {
    // Exit everything hovered, in the order it was entered.
    for (size_t i = 0; i < d.hovered.size(); ++i)
      events::Execute<IPointerExitHandler>(d.hovered[i].get(), d, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    d.hovered.clear();
    d.enter.reset();
    if (!enter) return;
  }
  if (d.enter.get() == enter) return;
  // The nearest object both hierarchies share keeps its hover.
  GameObject* common = nullptr;
  // Climbs from the old object to the first one that also contains the new one. Moving from child
  // A to child B of one panel exits A and enters B, while the panel gets neither event.
  for (GameObject* t = d.enter.get(); t && !common; t = t->ParentObject())
    if (IsAncestorOrSelf(t, enter)) common = t;
  for (GameObject* t = d.enter.get(); t && t != common; t = t->ParentObject()) {
    // If the handler destroys this object, its parent can no longer be read from it, so the walk
    // stops.
    Weak<GameObject> at(t);
    events::Execute<IPointerExitHandler>(t, d, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    if (!at) break;
    std::erase_if(d.hovered, [&](const Weak<GameObject>& w) { return w.get() == t || !w; });
  }
  // Set between the two walks: exit handlers still see the old object in the event data, and enter
  // handlers see the new one.
  d.enter = enter;
  d.enterCamera = d.pointerCurrentRaycast.camera;
  for (GameObject* t = enter; t && t != common; t = t->ParentObject()) {
    Weak<GameObject> at(t);
    events::Execute<IPointerEnterHandler>(t, d, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
    if (!at) break;
    d.hovered.push_back(t);
  }
}

void EventSystem::OnDisable() {
  for (auto& p : pointers_) EnterExit(*p, nullptr);
  pointers_.clear();
  // A system enabled later may have become current, and it must stay so. When this one was
  // current, no earlier system takes its place.
  if (Current().get() == this) Current().reset();
}

}  // namespace engine
