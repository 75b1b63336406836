/*
 * Advances the listed tweens in one pass per frame over a flat array of entries copied from them.
 * Step takes a steady tween straight through ShowAndMove and hands the others to StepAny, which
 * reloads the entry or lets the tween take its own step. Each tween stores its slot number, so
 * entries may move only where runnerSlot_ is rewritten too, which Compact does once the pass is
 * over.
 */
#include "animation/TweenRunner.h"

#include <cassert>

#include "animation/TweenStep.h"
#include "engine/Engine.h"
#include "engine/Transform.h"

namespace redoubt {

TweenRunner::TweenRunner() : time_(engine::Engine::Current().time()) {
  engine::Engine::Current().AddUpdateHook([this] { Step(); });
}

TweenRunner& TweenRunner::Current() { return engine::PerEngine<TweenRunner>(); }

void TweenRunner::Add(TTweenAnimation* tween) {
  if (tween->runner_) return;
  tween->runner_ = this;
  tween->runnerSlot_ = entries_.size();
  Entry& entry = entries_.emplace_back();
  entry.tween = tween;
  Load(entry);
}

void TweenRunner::Remove(TTweenAnimation* tween) {
  if (tween->runner_ != this) return;
  // The slot is blanked, not erased, so the other tweens' slot numbers and the index of a pass
  // under way stay valid.
  entries_[tween->runnerSlot_].tween = nullptr;
  tween->runner_ = nullptr;
  ++removed_;
}

void TweenRunner::Load(Entry& entry) {
  TTweenAnimation& tween = *entry.tween;
  tween.settingsChanged_ = false;
  entry.curve = tween.evaluated_;
  entry.frame = tween.fframe;
  entry.length = tween.length_;
  entry.delay = tween.delay;
  entry.duration = tween.duration;
  entry.fps = tween.fps;
  entry.forward = tween.Forward();
  // Both flags set give 3, which StepOf splits into steps[1][1]; only unScaleTimeScale set gives
  // 2, steps[1][0].
  entry.stepKind = static_cast<uint8_t>(tween.unScaleTimeScale * 2 + tween.isReceiveTimeScale);
  entry.receivesPause = tween.isReceivePause;
  entry.steady = !tween.intervalCallBack && tween.waitCount() == 0;
  entry.loops = tween.isLoop;
  entry.turns = tween.tweenType == TweenPlayType::PingPong && !tween.isPingPong;
  // Emptied first, so ends left from an earlier load cannot make Matches see a difference.
  entry.scale = {};
  if (!tween.ScalesTransform(entry.scale)) entry.scale.transform = nullptr;
}

bool TweenRunner::Matches(const Entry& entry) {
  Entry now{};
  now.tween = entry.tween;
  // Load clears the tween's flag, so it is saved and put back; otherwise the assertion would
  // swallow a pending reload.
  bool changed = entry.tween->settingsChanged_;
  Load(now);
  entry.tween->settingsChanged_ = changed;
  return now == entry;
}

// With length 1 and a forward clock at 1.02, a turning tween is set to 1 and heads backward, while
// a wrapping one goes on from 0.02, keeping the excess.
void TweenRunner::TurnOrWrap(Entry& entry) {
  if (entry.forward == 1 && entry.frame >= entry.length) {
    if (entry.turns) {
      entry.frame = entry.length;
      entry.forward = 0;
    } else {
      entry.frame -= entry.length;
    }
  }
  if (entry.forward == 0 && entry.frame <= 0) {
    if (entry.turns) {
      entry.frame = 0;
      entry.forward = 1;
    } else {
      entry.frame += entry.length;
    }
  }
  TTweenAnimation& tween = *entry.tween;
  // Written back before the value is shown, because a value hook may read it, as
  // FantasyLineAnimation does for its heading.
  tween.mClock = entry.forward == 1;
}

// The tween's steady path (animation/TweenStep.h) on the entry.
inline void TweenRunner::ShowAndMove(Entry& entry, float step) {
  TTweenAnimation& tween = *entry.tween;
  const float at = entry.frame;
  // The value shown belongs to the clock before the step: at 0.50 with fps 1 and a step of 0.02,
  // the tween shows 0.50 and leaves the clock at 0.52. During the delay nothing is shown, but the
  // clock still moves.
  const float moved = TweenClockAfter(at, entry.forward, entry.fps, step);
  entry.frame = moved;
  if (float t; TweenCurvePosition(at, entry.forward, entry.length, entry.delay, entry.duration, t)) {
    const float value = entry.curve ? entry.curve->Evaluate(t) : t;
    if (engine::Transform* scaled = entry.scale.transform)
      scaled->SetLocalScale(TweenScaleAt(entry.scale.from, entry.scale.to, value));
    else
      tween.TweenPlayIntervarl(value);
  }
  tween.fframe = moved;
}

void TweenRunner::Step() {
  TTweenAnimation::FrameSteps frame = TTweenAnimation::FrameSteps::Of(time_);
  const size_t n = entries_.size();  // tweens added during the pass wait for the next frame
  Entry* entries = entries_.data();  // taken again after anything that may call out
  for (size_t i = 0; i < n; ++i) {
    Entry& entry = entries[i];
    TTweenAnimation* tween = entry.tween;
    if (!tween) continue;
    // Most frames of most tweens in two tests: a steady tween, running, unchanged, between its ends
    // or looping at one, on the running real-time clock.
    const bool between = entry.frame > 0 && entry.frame < entry.length;
    const bool running = tween->updating() & tween->isPlaying & !tween->settingsChanged_;
    if ((running & entry.steady & frame.realTime & !frame.paused) && (between | entry.loops)) [[likely]] {
      assert(Matches(entry) && "a playing tween's field was written without SettingsChanged()");
      if (!between) TurnOrWrap(entry);
      ShowAndMove(entry, StepOf(frame, entry));
    } else {
      StepAny(i, frame);
      entries = entries_.data();
    }
  }
  if (removed_) Compact();
}

void TweenRunner::StepAny(size_t i, TTweenAnimation::FrameSteps& frame) {
  Entry& entry = entries_[i];
  TTweenAnimation* tween = entry.tween;
  if (!tween->updating()) return;
  // Comes before the pause test, since the pause setting may be what changed. A tween that is not
  // updating keeps its flag raised until it runs again.
  if (tween->settingsChanged_) Load(entry);
  if (entry.receivesPause && frame.paused) return;
  if (!tween->isPlaying) {
    // A stopped tween still counts its wait timers; a steady entry has none, so it is skipped.
    if (float step; !entry.steady && tween->ClockStep(frame, step)) tween->StepWaits(step);
    return;
  }
  const bool between = entry.frame > 0 && entry.frame < entry.length;
  if (!(entry.steady && frame.realTime && (between || entry.loops))) {
    // The end of a play, callbacks, timers or the fixed clock: the tween's own step, which may
    // run scripts that change anything, this list included.
    tween->Step(frame);
    // `entry` may dangle by now, as an Add during the step can grow the vector, so the slot is
    // looked up again. Its tween is null if the step removed it.
    if (entries_[i].tween) Load(entries_[i]);
    // The step may have changed the pause, the clock mode or the time scale, and the tweens after
    // this one must see that.
    frame = TTweenAnimation::FrameSteps::Of(time_);
    return;
  }
  assert(Matches(entry) && "a playing tween's field was written without SettingsChanged()");
  if (!between) TurnOrWrap(entry);
  ShowAndMove(entry, StepOf(frame, entry));
}

// Slots {A, null, B} become {A, B}, and B's runnerSlot_ drops from 2 to 1. The order is kept, and
// `out` never passes the entry being read, so none is overwritten before it is copied.
void TweenRunner::Compact() {
  size_t out = 0;
  for (Entry& entry : entries_) {
    if (!entry.tween) continue;
    entry.tween->runnerSlot_ = out;
    entries_[out++] = entry;
  }
  entries_.resize(out);
  removed_ = 0;
}

}  // namespace redoubt
