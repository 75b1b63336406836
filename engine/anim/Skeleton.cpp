/*
 * Keeps a skeleton's current pose and turns it into world transforms and textured triangles. Bones
 * and slots hold raw pointers into the shared data, which data_ keeps alive for them. Pose resets
 * and animations write the local fields, UpdateWorldTransform derives the matrices from these, and
 * FillMesh reads only the matrices, so a changed pose shows up in the mesh only after that middle
 * step.
 */
#include "engine/anim/Skeleton.h"

#include <cmath>

#include "engine/Texture2D.h"

namespace engine {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
}

// (a, c) is the direction of the bone's x axis in skeleton space; a = 0 and c = 1 give 90 degrees.
float Bone::WorldRotation() const { return std::atan2(c, a) / kDegToRad; }

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
  bones_.reserve(data_->bones.size());
  for (const BoneData& b : data_->bones) bones_.push_back({&b, b.parent, b.x, b.y, b.rotation, b.scaleX, b.scaleY});
  slots_.reserve(data_->slots.size());
  for (const SlotData& s : data_->slots) slots_.push_back({&s, s.bone, nullptr, s.color});
  // Has to come before SetToSetupPose, which looks up the slots' attachments in this skin.
  skin_ = data_->defaultSkin();
  SetToSetupPose();
  UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
  int i = data_->FindBone(name);
  return i < 0 ? nullptr : &bones_[static_cast<size_t>(i)];
}

std::shared_ptr<const RegionAttachment> Skeleton::GetAttachment(int slot, const std::string& name) const {
  if (name.empty()) return nullptr;
  if (skin_)
    if (auto a = skin_->GetAttachment(slot, name)) return a;
  // Skipped when the default skin is the current one, as it has just been searched.
  if (auto def = data_->defaultSkin(); def && def != skin_) return def->GetAttachment(slot, name);
  return nullptr;
}

void Skeleton::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& b : bones_) {
    b.x = b.data->x;
    b.y = b.data->y;
    b.rotation = b.data->rotation;
    b.scaleX = b.data->scaleX;
    b.scaleY = b.data->scaleY;
  }
}

void Skeleton::SetSlotsToSetupPose() {
  setupAttachments_.resize(slots_.size());
  // Kept so that ResetSlots needs no lookup by name. ResetSlots indexes this list by slot, so it
  // relies on this method having run, as it does in the constructor.
  for (size_t i = 0; i < slots_.size(); ++i) setupAttachments_[i] = GetAttachment(static_cast<int>(i), slots_[i].data->attachment);
  ResetSlots();
}

void Skeleton::ResetSlots() {
  for (size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].color = slots_[i].data->color;
    slots_[i].attachment = setupAttachments_[i];
  }
}

void Skeleton::UpdateWorldTransform() {
  for (Bone& b : bones_) {
    float r = b.rotation * kDegToRad;
    // The local matrix scales first and then rotates: the x axis takes scaleX and the y axis
    // scaleY.
    float la = std::cos(r) * b.scaleX, lb = -std::sin(r) * b.scaleY;
    float lc = std::sin(r) * b.scaleX, ld = std::cos(r) * b.scaleY;
    if (b.parent < 0) {
      b.a = la, b.b = lb, b.c = lc, b.d = ld;
      b.worldX = x + b.x;
      b.worldY = y + b.y;
      continue;
    }
    const Bone& p = bones_[static_cast<size_t>(b.parent)];  // parents come first
    // The parent's matrix is already this pass's. With a parent at (5, 0) turned by 90 degrees (a
    // 0, b -1, c 1, d 0), a child at (2, 0) lands at (5, 2).
    b.worldX = p.a * b.x + p.b * b.y + p.worldX;
    b.worldY = p.c * b.x + p.d * b.y + p.worldY;
    b.a = p.a * la + p.b * lc;
    b.b = p.a * lb + p.b * ld;
    b.c = p.c * la + p.d * lc;
    b.d = p.c * lb + p.d * ld;
  }
}

int Skeleton::FillMesh(std::vector<UIVertex>& out, float scale, Color tint) const {
  int quads = 0;
  for (const Slot& slot : slots_) {
    if (!Shows(slot)) continue;
    const RegionAttachment* region = slot.attachment.get();
    const Bone& bone = bones_[static_cast<size_t>(slot.bone)];
    // The region's corners in its bone's space: centred on (x, y), turned and scaled.
    float r = region->rotation * kDegToRad;
    float cr = std::cos(r), sr = std::sin(r);
    float hw = region->width * region->scaleX / 2, hh = region->height * region->scaleY / 2;
    const Vector2 corners[4] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    Rect uv = region->sprite->rect();
    // The divisors turn the sprite's rect into texture fractions: x 64 and width 32 on a page 256
    // wide give u from 0.25 to 0.375. Without a texture the rect goes out undivided.
    float tw = 1, th = 1;
    if (const auto& tex = region->sprite->texture()) {
      tw = static_cast<float>(tex->width());
      th = static_cast<float>(tex->height());
    }
    const Vector2 uvs[4] = {{uv.x / tw, uv.y / th},
                            {uv.x / tw, (uv.y + uv.height) / th},
                            {(uv.x + uv.width) / tw, (uv.y + uv.height) / th},
                            {(uv.x + uv.width) / tw, uv.y / th}};
    Color c{color.r * slot.color.r * region->color.r * tint.r, color.g * slot.color.g * region->color.g * tint.g,
            color.b * slot.color.b * region->color.b * tint.b, color.a * slot.color.a * region->color.a * tint.a};
    Color32 c32 = ToColor32(c);
    UIVertex quad[4];
    for (int i = 0; i < 4; ++i) {
      Vector2 local{region->x + cr * corners[i].x - sr * corners[i].y, region->y + sr * corners[i].x + cr * corners[i].y};
      Vector2 world = bone.LocalToWorld(local);
      quad[i].position = {world.x * scale, world.y * scale, 0};
      quad[i].color = c32;
      quad[i].uv0 = {uvs[i].x, uvs[i].y, 0, 0};
    }
    // Two triangles, 0 1 2 and 2 3 0. Readers of the mesh take the four corners back from
    // positions 0, 1, 2 and 4 of each six, so this order can't change alone.
    for (int i : {0, 1, 2, 2, 3, 0}) out.push_back(quad[i]);
    ++quads;
  }
  return quads;
}

}  // namespace engine
