#include "animation/TweenRunner.h"

#include "animation/TweenStep.h"
#include "engine/Engine.h"

namespace redoubt {

TweenRunner::TweenRunner() : time_(engine::Engine::Current().time()) {
  engine::Engine::Current().AddUpdateHook([this] { Step(); });
}

namespace {
constexpr size_t kRun = 32;   // tweens per run (see Step)
}  // namespace

TweenRunner& TweenRunner::Current() { return engine::PerEngine<TweenRunner>(); }

void TweenRunner::Add(TTweenAnimation* tween) {
  if (tween->runner_) return;
  tween->runner_ = this;
  tween->runnerSlot_ = tweens_.size();
  tweens_.push_back(tween);
}

void TweenRunner::Remove(TTweenAnimation* tween) {
  if (tween->runner_ != this) return;
  tweens_[tween->runnerSlot_] = nullptr;
  tween->runner_ = nullptr;
  ++removed_;
}

void TweenRunner::Step() {
  TTweenAnimation::FrameSteps frame = TTweenAnimation::FrameSteps::Of(time_);
  const size_t n = tweens_.size();  // tweens added during the pass wait for the next frame
  size_t i = 0;
  while (i < n) {
    // A run of tweens on their steady path, in three short loops whose iterations the processor
    // overlaps: the clocks and curve positions (reads only), the curve values, then the values
    // shown and the clocks moved, in list order. Nothing in a run calls out: a tween at an end
    // (where callbacks may run) ends the run and takes the whole step on its own.
    struct Moving {
      TTweenAnimation* tween;
      float step;
      float t;     // the curve position, then the curve's value there
      bool shows;  // false during the delay
    };
    Moving run[kRun];
    size_t m = 0;
    bool atEnd = false;
    for (; i < n && m < kRun; ++i) {
      TTweenAnimation* tween = tweens_[i];
      float step;
      if (!tween || !tween->updating() || !tween->ClockStep(frame, step)) continue;
      if (!tween->isPlaying) {
        tween->StepWaits(step);
        continue;
      }
      if (!tween->Between()) {
        atEnd = true;
        break;
      }
      Moving& move = run[m++];
      move.tween = tween;
      move.step = step;
      move.shows = tween->Position(move.t);
    }
    for (size_t k = 0; k < m; ++k)
      if (run[k].shows) run[k].t = run[k].tween->Curve(run[k].t);
    for (size_t k = 0; k < m; ++k) {
      TTweenAnimation* tween = run[k].tween;
      tween->StepWaits(run[k].step);
      if (run[k].shows) tween->TweenPlayIntervarl(run[k].t);
      tween->MoveClock(run[k].step);
    }
    if (atEnd) {
      tweens_[i++]->Step(frame);
      frame = TTweenAnimation::FrameSteps::Of(time_);  // its callbacks may change the global clock
    }
  }
  if (removed_) Compact();
}

void TweenRunner::Compact() {
  size_t out = 0;
  for (TTweenAnimation* tween : tweens_) {
    if (!tween) continue;
    tween->runnerSlot_ = out;
    tweens_[out++] = tween;
  }
  tweens_.resize(out);
  removed_ = 0;
}

}  // namespace redoubt
