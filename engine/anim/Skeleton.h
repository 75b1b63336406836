// A posed instance of skeleton data: each bone's local pose and world transform, each slot's
// attachment and colour, the skin in use. Poses come from the setup pose and animations
// (AnimationState); UpdateWorldTransform then composes the bones from the root down, and FillMesh
// turns the region attachments into quads.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/SkeletonData.h"
#include "engine/ui/UIVertex.h"

namespace engine {

struct Bone {
  const BoneData* data;
  int parent;
  float x, y, rotation, scaleX, scaleY;  // local pose
  // World transform: (a b; c d) and the translation (worldX, worldY), in skeleton space.
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

  Vector2 LocalToWorld(Vector2 p) const { return {a * p.x + b * p.y + worldX, c * p.x + d * p.y + worldY}; }
  // The bone's rotation in skeleton space (degrees).
  float WorldRotation() const;
};

struct Slot {
  const SlotData* data;
  int bone;
  std::shared_ptr<const RegionAttachment> attachment;
  Color color;
};

class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  const std::shared_ptr<const SkeletonData>& data() const { return data_; }
  std::vector<Bone>& bones() { return bones_; }
  const std::vector<Bone>& bones() const { return bones_; }
  std::vector<Slot>& slots() { return slots_; }
  const std::vector<Slot>& slots() const { return slots_; }
  Bone* FindBone(std::string_view name);
  int FindSlot(std::string_view name) const { return data_->FindSlot(name); }

  // The skin whose attachments slots show (the data's default skin is asked after it).
  const std::shared_ptr<Skin>& skin() const { return skin_; }
  void SetSkin(std::shared_ptr<Skin> skin) { skin_ = std::move(skin); }
  std::shared_ptr<const RegionAttachment> GetAttachment(int slot, const std::string& name) const;

  void SetToSetupPose();
  void SetBonesToSetupPose();
  // Looks up each slot's setup attachment in the current skin (after a skin change) and shows it.
  void SetSlotsToSetupPose();
  // The setup colours and attachments found by the last SetSlotsToSetupPose (the per-frame reset).
  void ResetSlots();
  void UpdateWorldTransform();

  Color color = Color::white();
  float x = 0, y = 0;  // the root's placement

  // Whether FillMesh draws the slot (a region attachment with a sprite).
  static bool Shows(const Slot& slot) { return slot.attachment && slot.attachment->sprite; }
  // Appends six vertices per shown region attachment, in draw (slot) order, positions in skeleton
  // space times `scale`, colours skeleton × slot × attachment × `tint`. Returns the quads written.
  int FillMesh(std::vector<UIVertex>& out, float scale = 1, Color tint = Color::white()) const;

 private:
  std::shared_ptr<const SkeletonData> data_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
  std::vector<std::shared_ptr<const RegionAttachment>> setupAttachments_;
  std::shared_ptr<Skin> skin_;
};

}  // namespace engine
