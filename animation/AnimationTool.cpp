/*
 * Offers one-call fades and scales that can end by hiding or destroying the object. A call finds
 * or adds the tween component, writes its range and duration in a Prepare method, and then plays
 * it, mostly as a frame task started through Run on the shared tool instance. PlayThen holds the
 * common sequence: activate, play, wait, and apply the chosen ending. Objects and animations can
 * disappear during a wait, so what is needed afterwards is held weakly and tested again.
 */
#include "animation/AnimationTool.h"

#include "animation/AlphaAnimation.h"
#include "animation/ScaleAnimation.h"
#include "engine/Transform.h"
#include "startup/SingtonMng.h"

namespace redoubt {

void AnimationTool::ResetSettings() {
  timeScale = 1;
  isRealTime = true;
  isFixedUnRealTime = false;
  isPaused = false;
  // Wait increments before use, so the first wait after a reset gets id 1.
  waitId = 0;
}

AnimationTool* AnimationTool::instance() { return SingtonMng::GetMono<AnimationTool>(); }

engine::TaskHandle AnimationTool::Run(engine::FrameTask task) { return instance()->StartTask(std::move(task)); }

// Sets the position at once, with no motion over time. The overload for a game object forwards
// here.
void AnimationTool::TranslateTo(engine::Transform* transform, engine::Vector3 position) {
  if (transform) transform->SetLocalPosition(position);
}
void AnimationTool::TranslateTo(engine::GameObject* go, engine::Vector3 position) {
  if (go) TranslateTo(go->transform(), position);
}
void AnimationTool::RotateTo(engine::Transform* transform, engine::Vector3 angles) {
  // Replaces the local rotation instead of adding to it.
  if (transform) transform->SetLocalRotation(engine::Quaternion::Euler(angles.x, angles.y, angles.z));
}
void AnimationTool::RotateTo(engine::GameObject* go, engine::Vector3 angles) {
  if (go) RotateTo(go->transform(), angles);
}

engine::FrameTask AnimationTool::Wait(float time) {
  AnimationTool* tool = instance();
  // A fresh id tells this wait apart from others running on the same tool at the same time.
  int64_t id = ++waitId;
  engine::TaskHandle timer = tool->StartTask(tool->WaitTime(time, id));
  co_await timer;
}

// The animation comes in as a weak reference held in the coroutine's own frame, so it reads as
// null if it is destroyed before the task runs or while it waits.
engine::FrameTask AnimationTool::PlayThen(engine::Weak<TrunkAnimation> animation, After after) {
  if (!animation) co_return;
  engine::GameObject* go = animation->gameObject();
  // The object is activated before the play starts, so a hidden object can be shown by the same
  // call. After::Show needs no further step at the end for this reason.
  go->SetActive(true);
  if (!animation) co_return;  // activation may have destroyed it
  engine::TaskHandle play = Run(animation->YieldPlay());
  co_await play;
  if (!animation) co_return;
  // The object is fetched again from the animation, which has just been found alive, instead of
  // relying on the pointer from before the wait.
  go = animation->gameObject();
  if (after == After::Hide) go->SetActive(false);
  else if (after == After::Destroy) engine::Object::Destroy(go);
}

engine::FrameTask AnimationTool::YieldPlayNShow(TrunkAnimation* animation) { return PlayThen(animation, After::Show); }
engine::FrameTask AnimationTool::YieldPlayNHide(TrunkAnimation* animation) { return PlayThen(animation, After::Hide); }
engine::FrameTask AnimationTool::YieldPlayNDestroy(TrunkAnimation* animation) { return PlayThen(animation, After::Destroy); }

// Needs a non-null object, which its callers test. It changes the settings without starting the
// fade, so the caller chooses between a plain Play and a task.
AlphaAnimation* AnimationTool::PrepareAlpha(engine::GameObject* go, float duration, float from, float to) {
  auto* alpha = CheckComponent<AlphaAnimation>(go);
  alpha->from = from;
  alpha->to = to;
  alpha->duration = duration;
  alpha->SettingsChanged();  // the component found may be playing
  return alpha;
}

void AnimationTool::Alpha(engine::GameObject* go, float duration, float from, float to) {
  if (!go) return;
  auto* alpha = CheckComponent<AlphaAnimation>(go);
  // Stopping first ends a running fade under its old range; the new range is set after that.
  alpha->Stop(0);
  PrepareAlpha(go, duration, from, to)->Play(0);
}

engine::FrameTask AnimationTool::YieldAlpha(engine::GameObject* go, float duration, float from, float to) {
  if (!go) co_return;
  engine::TaskHandle play = Run(PrepareAlpha(go, duration, from, to)->YieldPlay());
  co_await play;
}

engine::FrameTask AnimationTool::AlphaThen(engine::GameObject* go, float duration, float from, float to, After after) {
  if (!go) co_return;
  // The object pointer is not used after this wait; PlayThen does the ending through its weak
  // reference.
  engine::TaskHandle play = Run(PlayThen(PrepareAlpha(go, duration, from, to), after));
  co_await play;
}

engine::FrameTask AnimationTool::YieldShowObjectWithAlpha(engine::GameObject* go, float duration) {
  return AlphaThen(go, duration, 0, 1, After::Show);
}
engine::FrameTask AnimationTool::YieldHideObjectWithAlpha(engine::GameObject* go, float duration) {
  // The range is fixed, so an object at alpha 0.4 starts its fade from 1, not from 0.4.
  return AlphaThen(go, duration, 1, 0, After::Hide);
}
engine::FrameTask AnimationTool::YieldDestroyObjectWithAlpha(engine::GameObject* go, float duration) {
  return AlphaThen(go, duration, 1, 0, After::Destroy);
}
// Returns without waiting; the tool carries the task on.
void AnimationTool::ShowObjectWithAlpha(engine::GameObject* go, float duration) { Run(YieldShowObjectWithAlpha(go, duration)); }
void AnimationTool::HideObjectWithAlpha(engine::GameObject* go, float duration) { Run(YieldHideObjectWithAlpha(go, duration)); }
void AnimationTool::DestroyObjectWithAlpha(engine::GameObject* go, float duration) {
  Run(YieldDestroyObjectWithAlpha(go, duration));
}

ScaleAnimation* AnimationTool::PrepareScale(engine::GameObject* go, float duration, float from, float to) {
  auto* scale = CheckComponent<ScaleAnimation>(go);
  // Both ends keep z at 1, so just width and height change.
  scale->from = {from, from, 1};
  scale->to = {to, to, 1};
  scale->duration = duration;
  scale->SettingsChanged();  // the component found may be playing
  return scale;
}

// Here `to` comes before `from`, the reverse of the show, hide and destroy calls. Both are floats,
// so swapped arguments still compile.
engine::FrameTask AnimationTool::YieldScale(engine::GameObject* go, float duration, float to, float from) {
  if (!go) co_return;
  // -1 stands for the current size, so it cannot be asked for as a real starting scale. With a
  // local x scale of 0.8 and `to` 1.2, the tween runs from (0.8, 0.8, 1) to (1.2, 1.2, 1); y
  // starts from the x value too.
  if (from == -1) from = go->transform()->localScale().x;
  engine::Weak<ScaleAnimation> scale(PrepareScale(go, duration, from, to));
  engine::TaskHandle play = Run(scale->YieldPlay());
  co_await play;
}

void AnimationTool::Scale(engine::GameObject* go, float duration, float to, float from) {
  Run(YieldScale(go, duration, to, from));
}

engine::FrameTask AnimationTool::YieldShowObjectWithScale(engine::GameObject* go, float duration, float from, float to) {
  if (!go) co_return;
  engine::TaskHandle play = Run(YieldPlayNShow(PrepareScale(go, duration, from, to)));
  co_await play;
}

engine::FrameTask AnimationTool::YieldHideObjectWithScale(engine::GameObject* go, float duration, float from, float to) {
  if (!go) co_return;
  engine::Weak<engine::GameObject> target(go);
  engine::TaskHandle play = Run(YieldPlayNHide(PrepareScale(go, duration, from, to)));
  co_await play;
  // Ready for the next show.
  if (target) target->transform()->SetLocalScale({from, from, 1});
}

engine::FrameTask AnimationTool::YieldDestroyObjectWithScale(engine::GameObject* go, float duration, float from, float to) {
  if (!go) co_return;
  engine::TaskHandle play = Run(YieldPlayNDestroy(PrepareScale(go, duration, from, to)));
  co_await play;
}

void AnimationTool::ShowObjectWithScale(engine::GameObject* go, float duration, float from, float to) {
  Run(YieldShowObjectWithScale(go, duration, from, to));
}
void AnimationTool::HideObjectWithScale(engine::GameObject* go, float duration, float from, float to) {
  Run(YieldHideObjectWithScale(go, duration, from, to));
}
void AnimationTool::DestroyObjectWithScale(engine::GameObject* go, float duration, float from, float to) {
  Run(YieldDestroyObjectWithScale(go, duration, from, to));
}

}  // namespace redoubt
