// A small tween library on frame tasks: a float from a start to a target over a duration, calling
// `step` with each new value (once per frame, the last call with exactly the target) and
// `complete` after the last step. A tween is a task of its target component, so it is killed with
// it (disabled or destroyed), or through its handle. Scaled time unless asked otherwise.
//
// Easing: ease-out quadratic, value = from + (to − from) · (1 − (1 − t)²) with t = elapsed / duration;
// a duration ≤ 0 jumps to the target in the first step.
#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/FrameTask.h"

namespace engine {

class Tween {
 public:
  using Step = std::function<void(float)>;
  using Complete = std::function<void()>;
  static TaskHandle Float(Component& target, float from, float to, float duration, Step step, Complete complete = {},
                          bool unscaled = false);
  static float EaseOut(float t) { return 1 - (1 - t) * (1 - t); }
};

}  // namespace engine
