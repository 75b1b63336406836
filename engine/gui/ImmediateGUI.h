// The engine's immediate-mode GUI (Dear ImGui): testers' overlays that code draws anew every frame
// (a frame-rate label, the GM lock), over the scene and the UI.
//
// One GUI per engine, in its slot, with its own ImGui context, font atlas and input state; nothing of
// it reaches Lua. Components that draw implement IGUIDrawer and attach themselves while enabled
// (Attach in OnEnable, Detach in OnDisable). Once a drawer exists, every frame at the canvas rebuild
// step the pass feeds ImGui the frame's input (pointer position and buttons, keys, typed text) and
// Screen's size, opens one full-screen window without decoration or background, asks each attached
// drawer that is active and enabled for its OnGUI, in attaching order, and ends the frame. The
// renderer draws the resulting draw data last, over the cameras and the overlay canvases.
//
// Coordinates inside OnGUI are ImGui's: pixels from the top-left corner of the screen, y down.
// What a drawer drew takes the pointer: the event system gives the UI beneath no press, click or
// hover there, so a tap on the lock's button does not also press a button of the game under it.
// Frame loop only.
#pragma once

#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Weak.h"

struct ImGuiContext;
struct ImDrawData;
struct ImDrawList;

namespace engine {
class Component;
class Texture2D;
}  // namespace engine

namespace engine::gui {

class IGUIDrawer {
 public:
  // Draws this frame's widgets with ImGui calls; the GUI's context is current.
  virtual void OnGUI() = 0;

 protected:
  ~IGUIDrawer() = default;
};

class ImmediateGUI {
 public:
  ImmediateGUI();
  ~ImmediateGUI();
  ImmediateGUI(const ImmediateGUI&) = delete;
  ImmediateGUI& operator=(const ImmediateGUI&) = delete;

  // The current engine's GUI, made on first use.
  static ImmediateGUI& Current();
  // The current engine's GUI if it was made (null without an engine).
  static ImmediateGUI* Find();

  // A component that draws: attach from OnEnable, detach from OnDisable.
  template <class C>
  static void Attach(C* drawer) {
    Current().Add(drawer, drawer);
  }
  static void Detach(const Component* drawer);

  // The pass: input, OnGUI of every drawer, the draw data. Run by the engine's frame.
  void RunFrame();

  // Whether the GUI takes the pointer at `position` (screen pixels, rows from the bottom, as Input
  // gives them): inside the bounds of what one drawer drew (its vertices) in the last GUI frame. The event system
  // runs before the pass, so it goes by the last frame's widgets, which is where a pointer that has
  // just come down sees them.
  static bool TakesPointerAt(Vector2 position);

  // This frame's draw data; null when no drawer took part.
  const ImDrawData* drawData() const { return drawData_; }
  // The font atlas the draw data samples (its texture ids are Texture2D pointers).
  const Texture2D& fontTexture() const { return *fontTexture_; }
  // The ImGui context (tests read its style to find widgets).
  ImGuiContext* context() const { return context_; }
  size_t drawerCount() const { return drawers_.size(); }

 private:
  struct Drawer {
    Weak<Component> component;
    IGUIDrawer* gui;
  };
  void Add(Component* component, IGUIDrawer* gui);
  void FeedInput();
  void NoteDrawn(const ImDrawList* list, int firstVertex);

  ImGuiContext* context_ = nullptr;
  std::shared_ptr<Texture2D> fontTexture_;
  std::vector<Drawer> drawers_;
  const ImDrawData* drawData_ = nullptr;
  struct Area {
    float x0, y0, x1, y1;  // ImGui's pixels, y down
  };
  std::vector<Area> taken_;  // each drawer's bounds in the last frame
  float height_ = 0;         // the screen's height in that frame
  bool releaseMouse_[3] = {};  // a button pressed and released in one frame is let go the next
};

}  // namespace engine::gui
