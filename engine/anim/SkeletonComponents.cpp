/*
 * Drives a skeleton from the frame loop and passes its quads on to scene and UI meshes. Initialize
 * builds the skeleton and its animation state from the asset, and Advance carries out a whole
 * step: clocks, pose, world transforms, cached mesh and change notice. The two renderers pace
 * Advance in their own ways and regroup the cached vertices into quads, while BoneFollower copies
 * one bone's placement to its own transform.
 */
#include "engine/anim/SkeletonComponents.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Transform.h"

namespace engine {

void SkeletonSource::Initialize(bool overwrite) {
  if (skeleton_ && !overwrite) return;
  // Cleared before the asset check, so overwriting without an asset leaves the component empty
  // rather than showing the old skeleton.
  skeleton_.reset();
  state_.reset();
  mesh_.clear();
  if (!skeletonDataAsset) return;
  skeleton_ = std::make_unique<Skeleton>(skeletonDataAsset);
  state_ = std::make_unique<AnimationState>(skeletonDataAsset);
  if (!initialSkinName.empty())
    if (auto skin = skeletonDataAsset->FindSkin(initialSkinName)) {
      skeleton_->SetSkin(std::move(skin));
      // SetSkin by itself leaves the slots with the attachments the constructor found in the
      // default skin.
      skeleton_->SetSlotsToSetupPose();
    }
  if (!startingAnimation.empty()) state_->SetAnimation(0, startingAnimation, true);
  // A step of 0 moves no clock but poses the skeleton and fills the mesh, so there is one before
  // the first Update.
  Advance(0);
}

void SkeletonSource::Advance(float delta) {
  if (!skeleton_) return;
  state_->Update(delta * timeScale);
  state_->Apply(*skeleton_);
  // Has to stand between Apply and FillMesh, or the mesh would show the previous pose.
  skeleton_->UpdateWorldTransform();
  mesh_.clear();
  skeleton_->FillMesh(mesh_, meshScale, Tint());
  MeshChanged();
}

void SkeletonAnimation::Update() { Advance(static_cast<float>(Time::deltaTime())); }

void SkeletonAnimation::PopulateMesh(SceneMesh& local) {
  const std::vector<UIVertex>& quads = skeletonMesh();
  size_t at = 0;
  // FillMesh wrote six vertices per shown slot, in slot order: the same walk finds each one's page.
  if (Skeleton* s = skeleton())
    for (const Slot& slot : s->slots()) {
      if (!Skeleton::Shows(slot)) continue;
      // Slots altered since the last Advance can show more regions than the cached mesh has quads
      // for.
      if (at + 6 > quads.size()) break;
      SceneVertex corners[4];
      const size_t corner[4] = {0, 1, 2, 4};  // six vertices per quad, corners 0 1 2 2 3 0
      for (int i = 0; i < 4; ++i) {
        const UIVertex& v = quads[at + corner[i]];
        corners[i] = {v.position, v.color, {v.uv0.x, v.uv0.y}};
      }
      local.AddQuad(corners, slot.attachment->sprite->texture().get());
      at += 6;
    }
}

void SkeletonGraphic::Awake() {
  Graphic::Awake();
  Initialize(false);
}

void SkeletonGraphic::Update() {
  auto delta = static_cast<float>(Time::deltaTime());
  if (updateFps <= 0) return Advance(delta);
  // Whole frames of the update rate only; the rest waits for the next frame.
  pending_ += delta;
  float frame = 1 / updateFps;
  if (pending_ < frame) return;
  // At 30 updates a second and 0.08 s pending, steps is 2: the skeleton advances by about 0.067 s
  // and about 0.013 s stays pending.
  float steps = std::floor(pending_ / frame);
  pending_ -= steps * frame;
  Advance(steps * frame);
}

std::shared_ptr<Texture2D> SkeletonGraphic::mainTexture() const {
  // The page of the first region shown (a skeleton's regions share one atlas page).
  auto* self = const_cast<SkeletonGraphic*>(this);
  if (Skeleton* s = self->skeleton())
    for (const Slot& slot : s->slots())
      if (slot.attachment && slot.attachment->sprite && slot.attachment->sprite->texture())
        return slot.attachment->sprite->texture();
  return Graphic::mainTexture();
}

void SkeletonGraphic::OnPopulateMesh(MeshBuilder& vh) {
  vh.Clear();
  const std::vector<UIVertex>& quads = skeletonMesh();
  // Written as i + 5 because size() - 6 would wrap around on an empty mesh.
  for (size_t i = 0; i + 5 < quads.size(); i += 6) {
    // Six vertices per quad, corners 0 1 2 2 3 0.
    const UIVertex corners[4] = {quads[i], quads[i + 1], quads[i + 2], quads[i + 4]};
    vh.AddUIVertexQuad(corners);
  }
}

void BoneFollower::Follow() {
  auto* owner = dynamic_cast<SkeletonSource*>(skeletonRenderer.get());
  if (!owner || !owner->skeleton()) return;
  Bone* bone = owner->skeleton()->FindBone(boneName);
  if (!bone) return;
  float s = owner->meshScale;
  Transform* t = transform();
  Vector3 p = t->localPosition();
  // Bone positions are in skeleton units, so they take the same scale as the mesh; z stays as it
  // was.
  t->SetLocalPosition({bone->worldX * s, bone->worldY * s, p.z});
  if (followBoneRotation) t->SetLocalRotation(Quaternion::Euler(0, 0, bone->WorldRotation()));
}

}  // namespace engine
