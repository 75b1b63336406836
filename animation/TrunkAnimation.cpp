#include "animation/TrunkAnimation.h"

#include <algorithm>

#include "animation/AnimationTool.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Weak.h"

namespace redoubt {

engine::FrameTask TrunkAnimation::YieldPlay() {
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
  isInit = true;
  OnInit();
}

void TrunkAnimation::Awake() {
  if (!isPlayAwake) return;
  bool autoPlay = isAutoPlay;
  isAutoPlay = false;
  Play();
  isAutoPlay = autoPlay;
}

void TrunkAnimation::OnEnable() {
  if (isAutoPlay && engine::Application::isPlaying()) Play();
}

float TrunkAnimation::FrameStep() const {
  if (isReceivePause && AnimationTool::isPaused) return 0;
  const engine::TimeState& time = engine::Engine::Current().time();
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
  if (isReceivePause && AnimationTool::isPaused) return;
  float step = FrameStep();
  for (float& remaining : waitRemaining_) remaining -= step;
  OnUpdate(step);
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
  auto it = waitIndex_.find(id);
  return it == waitIndex_.end() ? 0 : waitRemaining_[it->second];
}

void TrunkAnimation::AddWait(int64_t id, float seconds) {
  if (auto it = waitIndex_.find(id); it != waitIndex_.end()) {
    waitRemaining_[it->second] = seconds;
    return;
  }
  waitIndex_.emplace(id, waitIds_.size());
  waitIds_.push_back(id);
  waitRemaining_.push_back(seconds);
}

void TrunkAnimation::RemoveWait(int64_t id) {
  auto it = waitIndex_.find(id);
  if (it == waitIndex_.end()) return;
  // Every timer loses the same step, so their order does not matter: the last one fills the gap.
  size_t at = it->second, last = waitIds_.size() - 1;
  waitIndex_.erase(it);
  if (at != last) {
    waitIds_[at] = waitIds_[last];
    waitRemaining_[at] = waitRemaining_[last];
    waitIndex_[waitIds_[at]] = at;
  }
  waitIds_.pop_back();
  waitRemaining_.pop_back();
}

}  // namespace redoubt
