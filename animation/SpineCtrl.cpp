/*
 * Drives skeleton animations on track 0, for a UI graphic and for a scene skeleton. Methods that
 * need a live skeleton go through Ready, which initialises it and returns null if it is not valid,
 * so they do nothing then. Time-scale setters and duration queries use the reference directly and
 * start nothing. Sample leaves the animation state's time scale at 0 to hold the pose, and the
 * next PlayAnim sets it again.
 */
#include "animation/SpineCtrl.h"

#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"

namespace redoubt {

namespace {

const engine::AnimationData* FindAnimation(engine::SkeletonSource& s, const std::string& name) {
  return s.skeletonDataAsset ? s.skeletonDataAsset->FindAnimation(name) : nullptr;
}

}  // namespace

engine::SkeletonGraphic* SpineCtrl::Ready() {
  engine::SkeletonGraphic* graphic = spine.get();
  if (!graphic) {
    engine::Log::Error("SpineCtrl: no skeleton graphic", gameObject()->name());
    return nullptr;
  }
  if (!initialised_) {
    // Set before the forced Initialize, so later calls don't rebuild the skeleton and lose its
    // skin and animation.
    initialised_ = true;
    graphic->Initialize(true);
  }
  return graphic->valid() ? graphic : nullptr;
}

void SpineCtrl::Init() { Ready(); }

void SpineCtrl::SetFPS(float fps) {
  if (auto* g = spine.get()) g->updateFps = fps;
}

void SpineCtrl::CombineSkin(const std::vector<std::string>& skinNames) {
  auto* g = Ready();
  if (!g) return;
  // Unknown names are skipped; an empty list still replaces the current skin with an empty one.
  auto combined = std::make_shared<engine::Skin>("combined");
  for (const std::string& name : skinNames)
    if (auto skin = g->skeletonDataAsset->FindSkin(name)) combined->AddSkin(*skin);
  g->skeleton()->SetSkin(std::move(combined));
  g->skeleton()->SetSlotsToSetupPose();
}

bool SpineCtrl::HasBone(const std::string& name) {
  auto* g = Ready();
  return g && g->skeleton()->FindBone(name) != nullptr;
}

engine::BoneFollower* SpineCtrl::GetBoneFollower(const std::string& name) {
  // The map holds weak references: once a follower is destroyed its entry tests empty, and a new
  // one is made and stored under the same name.
  if (auto it = followers_.find(name); it != followers_.end() && it->second) return it->second.get();
  auto* g = Ready();
  if (!g || !g->skeleton()->FindBone(name)) return nullptr;
  auto* go = engine::GameObject::Create(name, true);
  go->transform()->SetParent(g->transform(), false);
  auto* follower = go->AddComponent<engine::BoneFollower>();
  follower->skeletonRenderer = g;
  follower->boneName = name;
  // Follows once now, so that the caller gets an object already placed at the bone.
  follower->Follow();
  followers_[name] = follower;
  return follower;
}

std::shared_ptr<engine::TrackEntry> SpineCtrl::PlayAnim(const std::string& name, bool loop) {
  auto* g = Ready();
  if (!g) return nullptr;
  auto entry = g->state()->SetAnimation(0, name, loop);
  g->Advance(0);
  // Replaces the 0 that an earlier Sample left in the state, which would keep the new animation
  // frozen.
  g->state()->timeScale = g->timeScale;
  return entry;
}

void SpineCtrl::Sample(const std::string& name, float t) {
  auto* g = Ready();
  if (!g) return;
  auto entry = g->state()->SetAnimation(0, name, false);
  if (!entry) return;
  // Seek to the fraction, as the scene form does.
  g->state()->timeScale = 1;
  // For a 2 second animation and t = 0.25 the track time becomes 0.5; Advance(0) then applies that
  // pose without moving on.
  entry->trackTime = entry->animationEnd() * t;
  g->Advance(0);
  g->state()->timeScale = 0;
}

void SpineCtrl::ClearAnim() {
  // Goes past Ready on purpose of effect: a graphic not yet initialised has nothing to clear and
  // is not built for it.
  if (auto* g = spine.get(); g && g->valid()) g->state()->SetEmptyAnimation(0, 0);
}

void SpineCtrl::SetTimeScale(float scale) {
  if (auto* g = spine.get()) g->timeScale = scale;
}

float SpineCtrl::GetDuration(const std::string& name) {
  auto* g = spine.get();
  const engine::AnimationData* a = g ? FindAnimation(*g, name) : nullptr;
  return a ? a->duration : 0;
}

void SpineCtrl::SetColor(engine::Color color) {
  if (auto* g = spine.get()) g->SetColor(color);
}

void SpineCtrl3D::Start() {
  if (!spine) spine = gameObject()->GetComponentInChildren<engine::SkeletonAnimation>(true);
}

engine::SkeletonAnimation* SpineCtrl3D::Ready() {
  // Repeats the lookup in Start, because a script may call in before Start has run or after the
  // skeleton was replaced.
  if (!spine) spine = gameObject()->GetComponentInChildren<engine::SkeletonAnimation>(true);
  engine::SkeletonAnimation* s = spine.get();
  if (!s) return nullptr;
  // Unlike the UI form this runs on each call, with false so that a skeleton already set up is
  // kept.
  s->Initialize(false);
  return s->valid() ? s : nullptr;
}

std::shared_ptr<engine::TrackEntry> SpineCtrl3D::PlayAnim(const std::string& name, bool loop) {
  auto* s = Ready();
  if (!s) {
    engine::Log::Error("SpineCtrl3D: no skeleton to play " + name, gameObject()->name());
    return nullptr;
  }
  auto entry = s->state()->SetAnimation(0, name, loop);
  if (!entry) {
    engine::Log::Error("SpineCtrl3D: no animation named " + name, gameObject()->name());
    return nullptr;
  }
  s->state()->timeScale = 1;
  return entry;
}

void SpineCtrl3D::Sample(const std::string& name, float t) {
  auto* s = Ready();
  if (!s) return;
  auto entry = s->state()->SetAnimation(0, name, false);
  if (!entry) return;
  s->state()->timeScale = 1;
  // The component's own time scale is divided out beforehand: for a 2 second animation, t = 0.5
  // and a scale of 2, it passes 0.5 to move 1 second. A scale of 0 is replaced by 1 to avoid
  // dividing by zero.
  s->Advance(entry->animationEnd() * t / (s->timeScale != 0 ? s->timeScale : 1));
  s->state()->timeScale = 0;
}

void SpineCtrl3D::ClearAnim() {
  if (auto* s = Ready()) s->state()->SetEmptyAnimation(0, 0);
}

void SpineCtrl3D::SetTimeScale(float scale) {
  if (auto* s = spine.get()) s->timeScale = scale;
}

float SpineCtrl3D::GetDuration(const std::string& name) {
  auto* s = spine.get();
  const engine::AnimationData* a = s ? FindAnimation(*s, name) : nullptr;
  return a ? a->duration : 0;
}

}  // namespace redoubt
