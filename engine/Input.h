// Keys, mouse buttons and touches of the current frame. Tests and the app (the desktop window) feed
// events; components read them. Events fed between frames take effect together at the next frame's
// input step, so every reader of one frame sees the same state.
//
// Touches: each fed event names a finger; a finger that got no event this frame is stationary with a
// zero delta; an ended or cancelled touch is listed for the frame it ended in and gone the next.
// Tap count: a touch that begins within 0.5 s and 50 pixels of where the previous one ended counts
// one more tap. With `simulateMouseWithTouches` (the default) the first finger also drives mouse
// button 0 and the mouse position, unless the real mouse holds that button. Mouse buttons are also
// the keys Mouse0..2, as scripts read them.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ClassDecl.h"
#include "engine/Math.h"

namespace engine {

enum class KeyCode {
  None = 0, Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, Delete = 127,
  UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276, Home = 278, End = 279,  // text editing
  F12 = 293, Mouse0 = 323, Mouse1 = 324, Mouse2 = 325
};

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  REDOUBT_PLAIN_CLASS(Touch)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::fingerId>("fingerId");
    d.template field<&Self::position>("position");
    d.template field<&Self::deltaPosition>("deltaPosition");
    d.template field<&Self::deltaTime>("deltaTime");
    d.template field<&Self::tapCount>("tapCount");
    d.template property<&Self::phaseNumber, nullptr>("phase");
    d.template field<&Self::pressure>("pressure");
    d.template field<&Self::maximumPossiblePressure>("maximumPossiblePressure");
  }
  int fingerId = 0;
  Vector2 position, deltaPosition;
  float deltaTime = 0;
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
  float pressure = 1, maximumPossiblePressure = 1;
  int phaseNumber() const { return static_cast<int>(phase); }
};

class Input {
  REDOUBT_PLAIN_CLASS(Input)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::KeyDown>("GetKeyDown");
    d.template function<&Self::Key>("GetKey");
    d.template function<&Self::KeyUp>("GetKeyUp");
    d.template function<&Self::MouseButtonDown>("GetMouseButtonDown");
    d.template function<&Self::MouseButton>("GetMouseButton");
    d.template function<&Self::MouseButtonUp>("GetMouseButtonUp");
    d.template function<&Self::TouchAt>("GetTouch");
    d.template property<&Self::MousePosition, nullptr>("mousePosition");
    d.template property<&Self::TouchCount, nullptr>("touchCount");
    d.template property<&Self::TouchPressureSupported, nullptr>("touchPressureSupported");
  }

  static constexpr int kMouseButtons = 3;

  // Feeding (the app's window, tests).
  void FeedKey(KeyCode key, bool down) { pending_.push_back({Event::Key, static_cast<int>(key), down, {}, 0}); }
  void FeedMouse(Vector2 position) { pending_.push_back({Event::MouseMove, 0, false, position, 0}); }
  void FeedMouseButton(int button, bool down) { pending_.push_back({Event::MouseButton, button, down, {}, 0}); }
  // One touch event; `pressure` is kept when the device reports pressure.
  void FeedTouch(int fingerId, TouchPhase phase, Vector2 position, float pressure = 1) {
    pending_.push_back({Event::Touch, fingerId, phase == TouchPhase::Began, position, pressure, phase});
  }
  // Text typed (UTF-8), as the window's text input reports it.
  void FeedText(std::string_view text) { pendingText_.append(text); }
  void SetTouchPressureSupported(bool supported) { pressureSupported_ = supported; }
  void SetMaximumPossiblePressure(float maximum) { maximumPressure_ = maximum; }
  bool simulateMouseWithTouches = true;

  // Applies the events fed since the last frame; called by the engine's input step with its real time.
  void BeginFrame(double now);

  bool GetKey(KeyCode key) const { return held_.count(key) > 0; }
  bool GetKeyDown(KeyCode key) const { return pressed_.count(key) > 0; }
  bool GetKeyUp(KeyCode key) const { return released_.count(key) > 0; }
  bool GetMouseButton(int button) const { return InRange(button) && mouseHeld_[button]; }
  bool GetMouseButtonDown(int button) const { return InRange(button) && mouseDown_[button]; }
  bool GetMouseButtonUp(int button) const { return InRange(button) && mouseUp_[button]; }
  Vector2 mousePosition() const { return mouse_; }
  // The text typed since the last frame.
  const std::string& inputString() const { return text_; }
  Vector2 mouseDelta() const { return mouse_ - lastMouse_; }
  // Whether the mouse state last came from a finger (touch emulation) rather than a real mouse.
  bool mouseFromTouches() const { return mouseEmulated_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  // The touch at `index` this frame (a default one outside the range).
  Touch GetTouch(int index) const;
  const std::vector<Touch>& touches() const { return touches_; }
  bool touchPressureSupported() const { return pressureSupported_; }

  // The engine's static accessors, for code without an engine reference.
  static bool KeyDown(KeyCode key);
  static bool Key(KeyCode key);
  static bool KeyUp(KeyCode key);
  static bool MouseButtonDown(int button);
  static bool MouseButton(int button);
  static bool MouseButtonUp(int button);
  static Touch TouchAt(int index);
  static Vector2 MousePosition();
  static int TouchCount();
  static bool TouchPressureSupported();

 private:
  struct Event {
    enum Kind { Key, MouseMove, MouseButton, Touch } kind;
    int code;  // key, button or finger
    bool down;
    Vector2 position;
    float pressure;
    TouchPhase phase = TouchPhase::Began;
  };
  static bool InRange(int button) { return button >= 0 && button < kMouseButtons; }
  void ApplyTouch(const Event& e, double now);
  void SetButton(int button, bool down);
  void SetKey(KeyCode key, bool down);

  std::vector<Event> pending_, applying_;
  std::string pendingText_, text_;
  std::set<KeyCode> held_, pressed_, released_;
  bool mouseHeld_[kMouseButtons] = {}, mouseDown_[kMouseButtons] = {}, mouseUp_[kMouseButtons] = {};
  Vector2 mouse_, lastMouse_;
  std::vector<Touch> touches_;
  std::vector<double> touchTimes_;  // when each touch last changed, parallel to touches_
  int mouseFinger_ = -1;            // the finger that drives the mouse, or -1
  double lastTapTime_ = -1e9;
  Vector2 lastTapPosition_;
  int lastTapCount_ = 0;
  bool pressureSupported_ = false;
  bool mouseEmulated_ = false;
  float maximumPressure_ = 1;
};

}  // namespace engine
