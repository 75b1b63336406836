/*
 * Eases a float from one value to another as a coroutine task, reporting a value each frame and
 * the exact end value before completion.
 */
#include "engine/Tween.h"

#include "engine/Engine.h"

namespace engine {

namespace {
// Parameters are taken by value because the coroutine frame must keep them after the caller has
// returned.
FrameTask Run(float from, float to, float duration, Tween::Step step, Tween::Complete complete, bool unscaled) {
  float elapsed = 0;
  while (true) {
    // Halfway through, t = 0.5 eases to 0.75, so 0 to 10 reports 7.5. A duration of 0 gives t = 1
    // and leaves the loop without waiting a frame.
    float t = duration > 0 ? elapsed / duration : 1;
    if (t >= 1) break;
    if (step) step(from + (to - from) * Tween::EaseOut(t));
    co_await NextFrame{};
    // Read after the wait, so the delta added is that of the frame just resumed in.
    const TimeState& time = Engine::Current().time();
    elapsed += static_cast<float>(unscaled ? time.unscaledDeltaTime : time.deltaTime);
  }
  if (step) step(to);
  if (complete) complete();
}
}  // namespace

TaskHandle Tween::Float(Component& target, float from, float to, float duration, Step step, Complete complete,
                        bool unscaled) {
  return target.StartTask(Run(from, to, duration, std::move(step), std::move(complete), unscaled));
}

}  // namespace engine
