#include "engine/anim/SkeletonComponents.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Transform.h"

namespace engine {

void SkeletonComponent::Initialize(bool overwrite) {
  if (skeleton_ && !overwrite) return;
  skeleton_.reset();
  state_.reset();
  mesh_.clear();
  if (!skeletonDataAsset) return;
  skeleton_ = std::make_unique<Skeleton>(skeletonDataAsset);
  state_ = std::make_unique<class AnimationState>(skeletonDataAsset);
  if (!initialSkinName.empty())
    if (auto skin = skeletonDataAsset->FindSkin(initialSkinName)) {
      skeleton_->SetSkin(std::move(skin));
      skeleton_->SetSlotsToSetupPose();
    }
  if (!startingAnimation.empty()) state_->SetAnimation(0, startingAnimation, true);
  Advance(0);
}

void SkeletonComponent::Advance(float delta) {
  if (!skeleton_) return;
  state_->Update(delta * timeScale);
  state_->Apply(*skeleton_);
  skeleton_->UpdateWorldTransform();
  mesh_.clear();
  skeleton_->FillMesh(mesh_, meshScale, Tint());
}

void SkeletonComponent::Update() { Advance(static_cast<float>(Time::deltaTime())); }

void SkeletonGraphic::Update() {
  auto delta = static_cast<float>(Time::deltaTime());
  if (updateFps <= 0) return Advance(delta);
  // Whole frames of the update rate only; the rest waits for the next frame.
  pending_ += delta;
  float frame = 1 / updateFps;
  if (pending_ < frame) return;
  float steps = std::floor(pending_ / frame);
  pending_ -= steps * frame;
  Advance(steps * frame);
}

void BoneFollower::Follow() {
  SkeletonComponent* owner = skeletonRenderer.get();
  if (!owner || !owner->skeleton()) return;
  Bone* bone = owner->skeleton()->FindBone(boneName);
  if (!bone) return;
  float s = owner->meshScale;
  Transform* t = transform();
  Vector3 p = t->localPosition();
  t->SetLocalPosition({bone->worldX * s, bone->worldY * s, p.z});
  if (followBoneRotation) t->SetLocalRotation(Quaternion::Euler(0, 0, bone->WorldRotation()));
}

}  // namespace engine
