// The animation kit's scene service: the global clock settings every animation component reads, a
// host for wait timers and for the frame tasks of the one-call operations below (so they keep
// running when the target's own components are disabled), and those operations: fade or scale an
// object in or out and then show, hide or destroy it. Host code only; scripts do not see it.
//
// Every operation given a null object or animation does nothing (a frame task ends at once). The
// waiting operations end too when their animation is destroyed meanwhile.
#pragma once

#include <cstdint>

#include "animation/TrunkAnimation.h"
#include "engine/GameObject.h"
#include "engine/Weak.h"
#include "startup/ISington.h"

namespace redoubt {

class AlphaAnimation;
class ScaleAnimation;

class AnimationTool : public TrunkAnimation, public ISington {
  REDOUBT_HOST_CLASS(AnimationTool, TrunkAnimation)
 public:
  template <class D>
  static void Declare(D&) {}

  // Global clock settings (process-wide; no script changes them).
  static inline float timeScale = 1;
  static inline bool isRealTime = true;          // frame time; false: each component's fixed gap
  static inline bool isFixedUnRealTime = false;  // fixed steps no longer than the frame time
  static inline bool isPaused = false;           // holds the components that obey the pause
  static inline int64_t waitId = 0;              // the last wait id issued
  // Back to the defaults (tests and tools that changed them).
  static void ResetSettings();

  static AnimationTool* instance();
  void SingtonInit() override {}

  // The object's component of kind T, added when it has none.
  template <class T>
  static T* CheckComponent(engine::GameObject* go) {
    if (!go) return nullptr;
    if (T* c = go->GetComponent<T>()) return c;
    return go->AddComponent<T>();
  }

  static void TranslateTo(engine::Transform* transform, engine::Vector3 position);
  static void TranslateTo(engine::GameObject* go, engine::Vector3 position);
  static void RotateTo(engine::Transform* transform, engine::Vector3 angles);
  static void RotateTo(engine::GameObject* go, engine::Vector3 angles);

  // Waits `time` seconds of the tool's clock (it obeys the global pause and time scale).
  static engine::FrameTask Wait(float time);

  // Stops the object's fade, sets it and plays it (no frame task).
  static void Alpha(engine::GameObject* go, float duration, float from, float to);
  static engine::FrameTask YieldAlpha(engine::GameObject* go, float duration, float from, float to);
  static engine::FrameTask YieldShowObjectWithAlpha(engine::GameObject* go, float duration);
  static engine::FrameTask YieldHideObjectWithAlpha(engine::GameObject* go, float duration);
  static engine::FrameTask YieldDestroyObjectWithAlpha(engine::GameObject* go, float duration);
  static void ShowObjectWithAlpha(engine::GameObject* go, float duration);
  static void HideObjectWithAlpha(engine::GameObject* go, float duration);
  static void DestroyObjectWithAlpha(engine::GameObject* go, float duration);

  static engine::FrameTask YieldScale(engine::GameObject* go, float duration, float to, float from = -1);
  static void Scale(engine::GameObject* go, float duration, float to, float from = -1);

  static engine::FrameTask YieldPlayNShow(TrunkAnimation* animation);
  static engine::FrameTask YieldPlayNHide(TrunkAnimation* animation);
  static engine::FrameTask YieldPlayNDestroy(TrunkAnimation* animation);

  static engine::FrameTask YieldShowObjectWithScale(engine::GameObject* go, float duration, float from, float to);
  static engine::FrameTask YieldHideObjectWithScale(engine::GameObject* go, float duration, float from, float to);
  static engine::FrameTask YieldDestroyObjectWithScale(engine::GameObject* go, float duration, float from, float to);
  static void ShowObjectWithScale(engine::GameObject* go, float duration, float from, float to);
  static void HideObjectWithScale(engine::GameObject* go, float duration, float from, float to);
  static void DestroyObjectWithScale(engine::GameObject* go, float duration, float from, float to);

  // Runs a task on the tool.
  static engine::TaskHandle Run(engine::FrameTask task);

 private:
  enum class After { Show, Hide, Destroy };
  static engine::FrameTask PlayThen(engine::Weak<TrunkAnimation> animation, After after);
  static AlphaAnimation* PrepareAlpha(engine::GameObject* go, float duration, float from, float to);
  static engine::FrameTask AlphaThen(engine::GameObject* go, float duration, float from, float to, After after);
  static ScaleAnimation* PrepareScale(engine::GameObject* go, float duration, float from, float to);
};

}  // namespace redoubt
