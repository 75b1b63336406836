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
  entry.stepKind = static_cast<uint8_t>(tween.unScaleTimeScale * 2 + tween.isReceiveTimeScale);
  entry.receivesPause = tween.isReceivePause;
  entry.steady = !tween.intervalCallBack && tween.waitCount() == 0;
  entry.loops = tween.isLoop;
  entry.turns = tween.tweenType == TweenPlayType::PingPong && !tween.isPingPong;
  entry.scale = {};
  if (!tween.ScalesTransform(entry.scale)) entry.scale.transform = nullptr;
  entry.plain = entry.steady && entry.scale.transform && entry.curve && entry.duration > 0 && entry.delay == 0;
}

bool TweenRunner::Matches(const Entry& entry) {
  Entry now{};
  now.tween = entry.tween;
  bool changed = entry.tween->settingsChanged_;
  Load(now);
  entry.tween->settingsChanged_ = changed;
  const TweenScaleTarget &a = entry.scale, &b = now.scale;
  return now.curve == entry.curve && now.frame == entry.frame && now.length == entry.length &&
         now.delay == entry.delay && now.duration == entry.duration && now.fps == entry.fps &&
         now.forward == entry.forward && now.stepKind == entry.stepKind &&
         now.receivesPause == entry.receivesPause && now.steady == entry.steady &&
         now.loops == entry.loops && now.turns == entry.turns && now.plain == entry.plain &&
         a.transform == b.transform && a.from == b.from && a.to == b.to;
}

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
  tween.mClock = entry.forward == 1;
}

// The tween's steady path (animation/TweenStep.h) on the entry. `kPlain`: the entry is plain (see
// Entry::plain), so the tests for a delay, a duration, a curve and a scale target are known.
template <bool kPlain>
inline void TweenRunner::ShowAndMove(Entry& entry, float step) {
  // Read into locals first: the stores below could alias the entry as far as the compiler knows.
  TTweenAnimation& tween = *entry.tween;
  const float at = entry.frame, forward = entry.forward, length = entry.length, delay = entry.delay;
  const float duration = entry.duration;
  const engine::AnimationCurve* curve = entry.curve;
  const float moved = at + (2 * forward - 1) * entry.fps * step;
  entry.frame = moved;
  const float waited = forward * at + (1 - forward) * (length - at);
  if (kPlain || waited >= delay) {
    float t = (kPlain || duration > 0) ? (at - forward * delay) / duration : forward;
    float value = (kPlain || curve) ? curve->Evaluate(t) : t;
    if (engine::Transform* scaled = entry.scale.transform; kPlain || scaled) {
      scaled->SetLocalScale(entry.scale.from * (1 - value) + entry.scale.to * value);
    } else {
      tween.TweenPlayIntervarl(value);
    }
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
    // Most frames of most tweens in two tests: a plain tween, running, unchanged, between its ends
    // or looping at one, on the running real-time clock.
    const bool between = entry.frame > 0 && entry.frame < entry.length;
    const bool running = tween->updating() & tween->isPlaying & !tween->settingsChanged_;
    if ((running & entry.plain & frame.realTime & !frame.paused) && (between | entry.loops)) [[likely]] {
      assert(Matches(entry) && "a playing tween's field was written without SettingsChanged()");
      if (!between) TurnOrWrap(entry);
      ShowAndMove<true>(entry, frame.steps[entry.stepKind >> 1][entry.stepKind & 1]);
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
  if (tween->settingsChanged_) Load(entry);
  if (entry.receivesPause && frame.paused) return;
  if (!tween->isPlaying) {
    if (float step; !entry.steady && tween->ClockStep(frame, step)) tween->StepWaits(step);
    return;
  }
  const bool between = entry.frame > 0 && entry.frame < entry.length;
  if (!(entry.steady && frame.realTime && (between || entry.loops))) {
    // The end of a play, callbacks, timers or the fixed clock: the tween's own step, which may
    // run scripts that change anything, this list included.
    tween->Step(frame);
    if (entries_[i].tween) Load(entries_[i]);
    frame = TTweenAnimation::FrameSteps::Of(time_);
    return;
  }
  assert(Matches(entry) && "a playing tween's field was written without SettingsChanged()");
  if (!between) TurnOrWrap(entry);
  ShowAndMove<false>(entry, frame.steps[entry.stepKind >> 1][entry.stepKind & 1]);
}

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
