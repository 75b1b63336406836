/*
 * Two per-frame timers that run a callback after a spell without a press: one sums deltaTime, the
 * other compares unscaledTime with the last press.
 */
#include "ui/layout/InputBlockCD.h"

#include "engine/Engine.h"

namespace redoubt {

void InputBlockCD::Update() {
  if (!working) return;
  engine::Engine& e = engine::Engine::Current();
  blockTime += static_cast<float>(e.time().deltaTime);
  if (e.input().GetMouseButtonDown(0)) blockTime = 0;
  if (blockTime > blockCD) {
    // Reset before the call, so the callback may set blockTime itself.
    blockTime = 0;
    if (blockDown_) blockDown_();
  }
}

void MouseEvent::OnEnable() { startWaitTime = engine::Engine::Current().time().unscaledTime; }

void MouseEvent::Update() {
  engine::Engine& e = engine::Engine::Current();
  engine::Weak<MouseEvent> alive(this);
  if (e.input().GetMouseButton(0) && onMouseDown_) onMouseDown_();
  if (!alive) return;
  if (e.input().GetMouseButtonDown(0)) startWaitTime = e.time().unscaledTime;
  if (isUnclickWait && unclickCallback_ && e.time().unscaledTime - startWaitTime > unclickTime) {
    // Moved out and cleared first, so a callback that installs a successor doesn't lose it.
    auto once = std::move(unclickCallback_);
    unclickCallback_ = nullptr;
    once();
  }
}

}  // namespace redoubt
