// Steps every running tween of one engine in one pass per frame (an update hook), instead of one
// virtual Update per tween.
//
// The runner keeps, for each tween it steps, a dense entry with what the tween's steady frames read
// (the clock, its parameters, the curve and, for a scale tween, its ends and transform), so a
// steady frame reads one entry in sequence, the tween's enabled and playing flags, and writes the
// value shown and the clock back. The tween's fields stay the truth: the entry is reloaded from
// them when the tween says its settings changed (TrunkAnimation::SettingsChanged — every mutating
// method does, and so does every script write of a field) and after every frame the tween took on
// its own. Builds with assertions check each steady entry against its tween.
//
// Steady means playing with nothing to call back (no interval callback, no wait timers) on the
// real-time clock, between the ends or, looping, at one (where the clock only turns or wraps). A
// tween at the end of its play, or with callbacks or timers, takes its whole step on its own, so
// callbacks see and change what they did before. TweenPlayIntervarl runs within
// the pass, so it must not run scripts.
//
// A tween hands itself over at its first engine Update and stays listed until destroyed; each frame
// the pass skips the listed tweens the engine would not update (disabled, inactive). Tweens run in
// the order they were handed over, after the components' Updates of the frame; a tween handed over
// or re-enabled during the pass runs from the next frame on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/TrunkAnimation.h"
#include "engine/Math.h"

namespace engine {
struct TimeState;
class AnimationCurve;
class Transform;
}  // namespace engine

namespace redoubt {

class TTweenAnimation;

// What a tween that only scales its transform shows, so the runner can apply it without a call.
struct TweenScaleTarget {
  engine::Transform* transform = nullptr;
  engine::Vector3 from, to;
  bool operator==(const TweenScaleTarget&) const = default;
};

// The scale a scale tween shows at blend value `value` (unclamped).
inline engine::Vector3 TweenScaleAt(engine::Vector3 from, engine::Vector3 to, float value) {
  return from * (1 - value) + to * value;
}

class TweenRunner {
 public:
  TweenRunner();  // registers the pass with the current engine
  TweenRunner(const TweenRunner&) = delete;
  TweenRunner& operator=(const TweenRunner&) = delete;

  // The current engine's runner.
  static TweenRunner& Current();

  void Add(TTweenAnimation* tween);
  void Remove(TTweenAnimation* tween);

 private:
  struct Entry {
    TTweenAnimation* tween;  // null where a tween was removed since the last pass
    const engine::AnimationCurve* curve;  // null: linear
    float frame, length, delay, duration, fps;
    float forward;          // the direction as 1 or 0
    uint8_t stepKind;       // [unScaleTimeScale][isReceiveTimeScale] as 2 bits
    bool receivesPause;
    bool steady;            // nothing to call back: no interval callback, no wait timers
    bool loops;             // isLoop: the ends only turn or wrap the clock
    bool turns;             // a ping-pong that has not turned for good
    TweenScaleTarget scale; // transform null: the tween applies its value itself
    bool operator==(const Entry&) const = default;
  };

  void Step();
  static void Load(Entry& entry);
  // A looping tween at an end turns or wraps the entry's clock as TTweenAnimation::AdvanceAtEnds does.
  static void TurnOrWrap(Entry& entry);
  // The value at the entry's clock shown, then the clock moved by the frame's step.
  static void ShowAndMove(Entry& entry, float step);
  static float StepOf(const TrunkAnimation::FrameSteps& frame, const Entry& entry) {
    return frame.steps[entry.stepKind >> 1][entry.stepKind & 1];
  }
  // Any frame of the tween at entries_[i]; `frame` is worked out again after a tween's own step.
  void StepAny(size_t i, TrunkAnimation::FrameSteps& frame);
  static bool Matches(const Entry& entry);  // the entry still says what its tween says
  void Compact();

  const engine::TimeState& time_;
  std::vector<Entry> entries_;
  size_t removed_ = 0;
};

}  // namespace redoubt
