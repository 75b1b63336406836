/*
 * Turns queued input events into the state that one frame reads. BeginFrame wipes the previous
 * frame's presses, releases and finished touches, then applies the queue in the order it was fed.
 * Touches can drive mouse button 0 through SetButton, which in turn updates the matching key
 * through SetKey, so the three views agree. The static accessors at the end read the current
 * engine's input.
 */
#include "engine/Input.h"

#include <algorithm>

#include "engine/Engine.h"

namespace engine {

namespace {
constexpr double kTapInterval = 0.5;
constexpr float kTapDistance = 50;
}  // namespace

void Input::SetKey(KeyCode key, bool down) {
  if (down) {
    // insert reports true only for a key that was up, so repeated downs give one press. A press
    // and release fed in the same frame set both pressed_ and released_, and leave the key not
    // held.
    if (held_.insert(key).second) pressed_.insert(key);
  } else if (held_.erase(key)) {
    released_.insert(key);
  }
}

void Input::SetButton(int button, bool down) {
  if (!InRange(button)) return;
  if (down && !mouseHeld_[button]) mouseDown_[button] = true;
  if (!down && mouseHeld_[button]) mouseUp_[button] = true;
  mouseHeld_[button] = down;
  // Relies on the mouse key codes being consecutive: button 1 becomes 323 + 1 = 324, Mouse1.
  SetKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button), down);
}

void Input::ApplyTouch(const Event& e, double now) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.code; });
  if (e.phase == TouchPhase::Began) {
    if (it != touches_.end()) return;  // already down: a repeated begin is ignored
    Touch t;
    t.fingerId = e.code;
    t.position = e.position;
    t.phase = TouchPhase::Began;
    bool near = (e.position - lastTapPosition_).magnitude() <= kTapDistance;
    // If a tap with count 1 ended at 10.0 s, a touch 20 pixels away at 10.3 s counts 2, while one
    // at 10.6 s starts again at 1. Times are those passed to BeginFrame.
    t.tapCount = now - lastTapTime_ <= kTapInterval && near ? lastTapCount_ + 1 : 1;
    t.maximumPossiblePressure = maximumPressure_;
    t.pressure = pressureSupported_ ? e.pressure : 1;
    touches_.push_back(t);
    touchTimes_.push_back(now);
    // Only one finger drives the mouse at a time, and it never takes over a button that is already
    // held. Other fingers leave the mouse alone.
    if (simulateMouseWithTouches && mouseFinger_ < 0 && !mouseHeld_[0]) {
      mouseFinger_ = e.code;
      mouse_ = e.position;
      mouseEmulated_ = true;
      SetButton(0, true);
    }
    return;
  }
  if (it == touches_.end() || it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) return;
  size_t i = static_cast<size_t>(it - touches_.begin());
  Touch& t = *it;
  // Adds up over the frame: moves from x = 0 to 3 and then to 7 give a delta of 7. BeginFrame
  // resets it.
  t.deltaPosition = t.deltaPosition + (e.position - t.position);
  t.position = e.position;
  t.deltaTime = static_cast<float>(now - touchTimes_[i]);
  touchTimes_[i] = now;
  if (pressureSupported_) t.pressure = e.pressure;
  // A touch that began this frame stays "began" through moves of the same frame.
  if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled || t.phase != TouchPhase::Began) t.phase = e.phase;
  // A cancelled touch is not recorded, so it neither extends nor resets a run of taps.
  if (e.phase == TouchPhase::Ended) {
    lastTapTime_ = now;
    lastTapPosition_ = t.position;
    lastTapCount_ = t.tapCount;
  }
  if (mouseFinger_ == e.code) {
    mouse_ = e.position;
    if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) {
      SetButton(0, false);
      // Frees the role for the next touch that begins; a finger already down does not inherit it.
      mouseFinger_ = -1;
    }
  }
}

void Input::BeginFrame(double now) {
  pressed_.clear();
  released_.clear();
  std::fill(std::begin(mouseDown_), std::end(mouseDown_), false);
  std::fill(std::begin(mouseUp_), std::end(mouseUp_), false);
  // Saved before the events are applied, so mouseDelta covers exactly this frame's movement.
  lastMouse_ = mouse_;
  // Touches that ended last frame go; the others are stationary until an event moves them.
  for (size_t i = touches_.size(); i-- > 0;) {
    if (touches_[i].phase == TouchPhase::Ended || touches_[i].phase == TouchPhase::Canceled) {
      // Both vectors lose the same index to stay parallel. Going backwards keeps the indices still
      // to be visited valid.
      touches_.erase(touches_.begin() + static_cast<std::ptrdiff_t>(i));
      touchTimes_.erase(touchTimes_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      touches_[i].phase = TouchPhase::Stationary;
      touches_[i].deltaPosition = {};
    }
  }
  // Swap so that nothing fed while applying (there is no such caller today) is lost.
  std::swap(applying_, pending_);
  for (const Event& e : applying_) {
    switch (e.kind) {
      case Event::Key: SetKey(static_cast<KeyCode>(e.code), e.down); break;
      case Event::MouseMove:
        mouse_ = e.position;
        // Real mouse events clear the flag that a touch set, so the latest source in the queue
        // decides it.
        mouseEmulated_ = false;
        break;
      case Event::MouseButton:
        SetButton(e.code, e.down);
        mouseEmulated_ = false;
        break;
      case Event::Touch: ApplyTouch(e, now); break;
    }
  }
  applying_.clear();
  // Emptied before the swap, so the typed text is readable for one frame and the pending buffer
  // starts empty.
  text_.clear();
  std::swap(text_, pendingText_);
}

Touch Input::GetTouch(int index) const {
  // The default touch has finger 0 and phase Began, just as a real one might, so callers should
  // check touchCount first.
  if (index < 0 || index >= touchCount()) return {};
  return touches_[static_cast<size_t>(index)];
}

namespace {
// With no current engine the fallback is returned, so the static accessors report nothing held, no
// touches and a zero position instead of failing.
template <class R, class F>
R WithInput(R fallback, F&& f) {
  Engine* engine = Engine::TryCurrent();
  return engine ? f(engine->input()) : fallback;
}
}  // namespace

bool Input::KeyDown(KeyCode key) { return WithInput(false, [&](Input& in) { return in.GetKeyDown(key); }); }
bool Input::Key(KeyCode key) { return WithInput(false, [&](Input& in) { return in.GetKey(key); }); }
bool Input::KeyUp(KeyCode key) { return WithInput(false, [&](Input& in) { return in.GetKeyUp(key); }); }
bool Input::MouseButtonDown(int b) { return WithInput(false, [&](Input& in) { return in.GetMouseButtonDown(b); }); }
bool Input::MouseButton(int b) { return WithInput(false, [&](Input& in) { return in.GetMouseButton(b); }); }
bool Input::MouseButtonUp(int b) { return WithInput(false, [&](Input& in) { return in.GetMouseButtonUp(b); }); }
Touch Input::TouchAt(int index) { return WithInput(Touch{}, [&](Input& in) { return in.GetTouch(index); }); }
Vector2 Input::MousePosition() { return WithInput(Vector2{}, [](Input& in) { return in.mousePosition(); }); }
int Input::TouchCount() { return WithInput(0, [](Input& in) { return in.touchCount(); }); }
bool Input::TouchPressureSupported() {
  return WithInput(false, [](Input& in) { return in.touchPressureSupported(); });
}

}  // namespace engine
