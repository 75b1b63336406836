/*
 * Runs one component's clock and the wait timers that count it. Awake and OnEnable decide whether
 * Play starts by itself, and Update takes a step from AdvanceClock and passes it to OnUpdate. A
 * WaitTime task registers a timer, then polls it at each end of frame while the clock counts it
 * down. The timers sit in parallel arrays with an id-to-slot index, and AddWait and RemoveWait
 * must keep the three in agreement.
 */
#include "animation/TrunkAnimation.h"

#include "animation/TrunkAnimationClock.h"

#include <algorithm>

#include "animation/AnimationTool.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Weak.h"

namespace redoubt {

engine::FrameTask TrunkAnimation::YieldPlay() {
  // The task can outlive the component, so each resume tests this handle before it reads
  // isPlaying.
  engine::Weak<TrunkAnimation> self(this);
  Play();
  while (self && self->isPlaying) co_await engine::EndOfFrame{};
}

engine::FrameTask TrunkAnimation::YiedWaitFinish() {
  engine::Weak<TrunkAnimation> self(this);
  while (self && self->isPlaying) co_await engine::EndOfFrame{};
}

void TrunkAnimation::Init() {
  if (isInit) return;
  // Set before OnInit, so an Init called from inside it returns at once.
  isInit = true;
  OnInit();
}

void TrunkAnimation::Awake() {
  if (!isPlayAwake) return;
  bool autoPlay = isAutoPlay;
  // While this Play runs, an OnEnable reached from inside it finds the flag off and does not play
  // again.
  isAutoPlay = false;
  Play();
  isAutoPlay = autoPlay;
}

void TrunkAnimation::OnEnable() {
  if (isAutoPlay && engine::Application::isPlaying()) Play();
}

float TrunkAnimation::FrameStep() const {
  if (isReceivePause && AnimationTool::isPaused) return 0;
  const engine::TimeState& time = time_ ? *time_ : engine::Engine::Current().time();
  double step;
  if (AnimationTool::isRealTime) {
    step = unScaleTimeScale ? time.unscaledDeltaTime : time.deltaTime;
  } else {
    step = gap;
    if (AnimationTool::isFixedUnRealTime) step = std::min(step, time.deltaTime);
  }
  if (isReceiveTimeScale) step *= AnimationTool::timeScale;
  return static_cast<float>(step);
}

void TrunkAnimation::Update() {
  if (float step; AdvanceClock(step)) OnUpdate(step);
}

// Removes the timer when the wait ends or its task is stopped (the task's frame is destroyed then).
struct TrunkAnimation::WaitGuard {
  engine::Weak<TrunkAnimation> host;
  int64_t id;
  ~WaitGuard() {
    if (auto* h = host.get()) h->RemoveWait(id);
  }
};

engine::FrameTask TrunkAnimation::WaitTime(float second, int64_t id) {
  AddWait(id, second);
  WaitGuard guard{engine::Weak<TrunkAnimation>(this), id};
  while (guard.host && guard.host->WaitRemaining(id) > 0) co_await engine::EndOfFrame{};
}

float TrunkAnimation::WaitRemaining(int64_t id) const {
  if (!waits_) return 0;
  auto it = waits_->index.find(id);
  return it == waits_->index.end() ? 0 : waits_->remaining[it->second];
}

void TrunkAnimation::AddWait(int64_t id, float seconds) {
  // A tween's runner entry is steady only without timers, so adding one must make the runner
  // reload it.
  SettingsChanged();
  if (!waits_) waits_ = std::make_unique<WaitTimers>();
  WaitTimers& w = *waits_;
  if (auto it = w.index.find(id); it != w.index.end()) {
    w.remaining[it->second] = seconds;
    return;
  }
  w.index.emplace(id, w.ids.size());
  w.ids.push_back(id);
  w.remaining.push_back(seconds);
}

void TrunkAnimation::RemoveWait(int64_t id) {
  if (!waits_) return;
  WaitTimers& w = *waits_;
  auto it = w.index.find(id);
  if (it == w.index.end()) return;
  SettingsChanged();
  // Every timer loses the same step, so their order does not matter: the last one fills the gap.
  size_t at = it->second, last = w.ids.size() - 1;
  w.index.erase(it);
  // Removing slot 0 of ids {7, 8, 9} moves 9 into slot 0 and points its index there, leaving {9,
  // 8}.
  if (at != last) {
    w.ids[at] = w.ids[last];
    w.remaining[at] = w.remaining[last];
    w.index[w.ids[at]] = at;
  }
  w.ids.pop_back();
  w.remaining.pop_back();
}

}  // namespace redoubt
