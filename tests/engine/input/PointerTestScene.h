// A frame-stepped UI screen for pointer tests: an 800 × 600 overlay canvas, an event system, boxes
// that log every pointer event they get, and helpers that feed the mouse or fingers and step.
#pragma once

#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "engine/input/PointerEventData.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "tests/testkit/TestKit.h"

namespace inputtest {

using namespace engine;

// Logs "<object>:<event>" for every pointer event it receives.
class EventLog : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IInitializePotentialDragHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
  REDOUBT_HOST_CLASS(EventLog, Component)
 public:
  std::vector<std::string>* log = nullptr;
  bool dragThreshold = true;
  int lastClickCount = 0;
  void Note(const char* what) { log->push_back(gameObject()->name() + ":" + what); }
  void OnPointerEnter(PointerEventData&) override { Note("enter"); }
  void OnPointerExit(PointerEventData&) override { Note("exit"); }
  void OnPointerDown(PointerEventData&) override { Note("down"); }
  void OnPointerUp(PointerEventData&) override { Note("up"); }
  void OnPointerClick(PointerEventData& e) override {
    lastClickCount = e.clickCount;
    Note("click");
  }
  void OnInitializePotentialDrag(PointerEventData& e) override {
    e.useDragThreshold = dragThreshold;
    Note("potential");
  }
  void OnBeginDrag(PointerEventData&) override { Note("begin"); }
  void OnDrag(PointerEventData&) override { Note("drag"); }
  void OnEndDrag(PointerEventData&) override { Note("end"); }
};

class PointerScene {
 public:
  PointerScene() {
    Screen::SetSize(800, 600);
    system = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    canvasObject = GameObject::Create("Canvas", true);
    canvas = canvasObject->AddComponent<Canvas>();
    te.Step();  // lays the canvas over the screen
  }
  ~PointerScene() { Screen::SetSize(800, 600); }

  // A box centred at `centre` (screen pixels, as the canvas is 1:1) of `size`, with a graphic.
  GameObject* Box(const char* name, Vector2 centre, Vector2 size, GameObject* parent = nullptr, bool logs = true) {
    GameObject* go = GameObject::Create(name, true);
    go->transform()->SetParent((parent ? parent : canvasObject)->transform(), false);
    go->rectTransform()->SetSizeDelta(size);
    // Anchored at the parent's centre: place relative to the parent's centre in screen pixels.
    Vector2 parentCentre = parent ? ScreenCentreOf(parent) : Vector2{400, 300};
    go->rectTransform()->SetAnchoredPosition(centre - parentCentre);
    go->AddComponent<Image>();
    if (logs) go->AddComponent<EventLog>()->log = &log;
    return go;
  }
  static Vector2 ScreenCentreOf(GameObject* go) { return go->transform()->position().xy(); }

  void Mouse(Vector2 p) {
    te.engine().input().FeedMouse(p);
    te.Step();
  }
  void Press(Vector2 p) {
    te.engine().input().FeedMouse(p);
    te.engine().input().FeedMouseButton(0, true);
    te.Step();
  }
  void Release(Vector2 p) {
    te.engine().input().FeedMouse(p);
    te.engine().input().FeedMouseButton(0, false);
    te.Step();
  }
  void Click(Vector2 p) {
    Press(p);
    Release(p);
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  // Declared before the engine so that it outlives it: tearing the engine down disables the event
  // system, which still sends exits to the handlers that log here.
  std::vector<std::string> log;
  testkit::TestEngine te;
  EventSystem* system = nullptr;
  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace inputtest
