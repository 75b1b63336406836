// Keys and pointer state of the current frame. Tests and the app feed events; components read them.
// Events fed between frames take effect at the next frame's input step.
#pragma once

#include <set>
#include <vector>

#include "engine/ClassDecl.h"
#include "engine/Math.h"

namespace engine {

enum class KeyCode { None = 0, Backspace = 8, Return = 13, Escape = 27, Space = 32, F12 = 293, Mouse0 = 323, Mouse1 = 324, Mouse2 = 325 };

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

// One finger on the screen this frame; positions in screen pixels, origin bottom left.
struct Touch {
  int fingerId = 0;
  Vector2 position;
  TouchPhase phase = TouchPhase::Began;
};

class Input {
  REDOUBT_PLAIN_CLASS(Input)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::KeyDown>("GetKeyDown");
    d.template function<&Self::Key>("GetKey");
  }

  void FeedKey(KeyCode key, bool down) { pending_.push_back({key, down}); }
  void FeedMouse(Vector2 position) { mouse_ = position; }
  // Mouse buttons are keys (Mouse0 the left one), as scripts read them.
  void FeedMouseButton(int button, bool down) { FeedKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button), down); }
  void FeedTouch(int fingerId, TouchPhase phase, Vector2 position) { pendingTouches_.push_back({fingerId, position, phase}); }

  // Applies the events fed since the last frame; called by the engine's input step.
  void BeginFrame();

  bool GetKey(KeyCode key) const { return held_.count(key) > 0; }
  bool GetKeyDown(KeyCode key) const { return pressed_.count(key) > 0; }
  bool GetKeyUp(KeyCode key) const { return released_.count(key) > 0; }
  Vector2 mousePosition() const { return mouse_; }
  bool GetMouseButton(int button) const { return GetKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button)); }
  // Fingers down this frame, and those lifted since the last one (phase Ended or Canceled).
  const std::vector<Touch>& touches() const { return touches_; }

  // The engine's static accessors, for code without an engine reference.
  static bool KeyDown(KeyCode key);
  static bool Key(KeyCode key);

 private:
  struct Event {
    KeyCode key;
    bool down;
  };
  std::vector<Event> pending_;
  std::set<KeyCode> held_, pressed_, released_;
  Vector2 mouse_;
  std::vector<Touch> pendingTouches_, touches_;
};

}  // namespace engine
