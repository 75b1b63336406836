/*
 * Drives a list of tweens as one, shakes an object around a remembered position, and passes on an
 * end-of-clip call. Group calls skip tweens that have been destroyed.
 */
#include "animation/AnimGroup.h"

#include <cmath>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Transform.h"

namespace redoubt {

void AnimGroup::Play() {
  Each([](TTweenAnimation& a) {
    a.isClock = true;
    a.Play(0);
  });
}

void AnimGroup::Revert() {
  Each([](TTweenAnimation& a) {
    // The direction is set before Play because the starting end depends on it.
    a.isClock = false;
    a.Play(0);
  });
}

void AnimGroup::Stop(float fframe) {
  Each([fframe](TTweenAnimation& a) { a.Stop(fframe); });
}

void AnimGroup::SetDelay(float delay) {
  Each([delay](TTweenAnimation& a) {
    a.delay = delay;
    a.SettingsChanged();
  });
}

void AnimGroup::SetDuration(float duration) {
  Each([duration](TTweenAnimation& a) {
    a.duration = duration;
    a.SettingsChanged();
  });
}

void ShakeAnimation::Play() {
  t = 0;
  isPlaying = true;
  cachePos = transform()->localPosition();
  isCache = true;
}

void ShakeAnimation::Stop() {
  isPlaying = false;
  // Without a remembered position, a Stop before any Play would move the object to a meaningless
  // place.
  if (isCache) {
    transform()->SetLocalPosition(cachePos);
    isCache = false;
  }
}

void ShakeAnimation::OnUpdate(float /*deltaTime*/) {
  if (!isPlaying) return;
  t += static_cast<float>(engine::Time::unscaledDeltaTime());
  if (t < shakeRate) return;
  t = 0;
  float angle = engine::Random::Range(0.0f, 6.2831855f);
  float x = lookX ? 0 : std::sin(angle) * shakeRange;
  float y = lookY ? 0 : std::cos(angle) * shakeRange;
  // Offsets start from the resting position, so jumps do not add up: with shakeRange 10, angle 0
  // gives (0, 10).
  transform()->SetLocalPosition(cachePos + engine::Vector3{x, y, 0});
}

void OrvelAnimation::FinishCallback() {
  if (finishedCallBack) {
    // A copy is called so the callback may replace finishedCallBack while it runs.
    auto cb = finishedCallBack;
    cb(this);
  }
}

}  // namespace redoubt
