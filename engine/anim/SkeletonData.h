// Skeleton data: the setup pose and animations of a 2-D skeleton, read from our own JSON format
// (docs/skeleton-format.md). Shared, immutable once read; skeletons are instances of it.
//
//   bones      a hierarchy (parents before children), each with a setup pose x, y, rotation (degrees,
//              counter-clockwise), scaleX, scaleY
//   slots      draw order; each on a bone with a setup attachment name and colour
//   skins      per skin, per slot, attachments by name; region attachments are sprites of an atlas
//              placed by x, y, rotation, scale and size in their bone's space
//   animations timelines of bones (rotate, translate, scale) and slots (attachment, color); the
//              duration is the time of the last frame
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Sprite.h"

namespace engine {

class SpriteAtlas;

class SkeletonFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BoneData {
  std::string name;
  int parent = -1;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
  std::string name;
  int bone = 0;
  std::string attachment;  // empty: none
  Color color = Color::white();
};

struct RegionAttachment {
  std::string name;
  std::string spriteName;
  std::shared_ptr<Sprite> sprite;  // null when the atlas lacks it: drawn as nothing
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
  Color color = Color::white();
};

// Attachments by slot and name.
class Skin {
 public:
  explicit Skin(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  void SetAttachment(int slot, const std::string& name, std::shared_ptr<const RegionAttachment> attachment);
  std::shared_ptr<const RegionAttachment> GetAttachment(int slot, const std::string& name) const;
  // Copies every attachment of `other` into this skin (replacing those of the same slot and name).
  void AddSkin(const Skin& other);
  size_t attachmentCount() const { return attachments_.size(); }

 private:
  std::string name_;
  std::map<std::pair<int, std::string>, std::shared_ptr<const RegionAttachment>, std::less<>> attachments_;
};

enum class TimelineKind { Rotate, Translate, Scale, Attachment, Color };

struct Timeline {
  TimelineKind kind;
  int target = 0;  // bone or slot index
  std::vector<float> times;
  std::vector<float> values;          // per frame: 1 (rotate), 2 (translate, scale) or 4 (colour) floats
  std::vector<std::string> names;     // attachment frames (empty name: none)
};

struct AnimationData {
  std::string name;
  float duration = 0;
  std::vector<Timeline> timelines;
};

class SkeletonData : public Object {
  REDOUBT_CLASS(SkeletonData, Object)
 public:
  template <class D>
  static void Declare(D&) {}

  // Reads the JSON text; region attachments take their sprites from `atlas` (may be null). Throws
  // SkeletonFormatError naming the place of the first fault.
  static std::shared_ptr<SkeletonData> Parse(std::string_view json, const std::shared_ptr<SpriteAtlas>& atlas,
                                             std::string name = "skeleton");
  // The document's "atlas" (the sprite atlas asset its regions come from), empty when it names none.
  static std::string AtlasNameOf(std::string_view json);

  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<std::shared_ptr<Skin>> skins;  // "default" first when present
  std::vector<AnimationData> animations;

  int FindBone(std::string_view name) const;
  int FindSlot(std::string_view name) const;
  std::shared_ptr<Skin> FindSkin(std::string_view name) const;
  const AnimationData* FindAnimation(std::string_view name) const;
  std::shared_ptr<Skin> defaultSkin() const { return FindSkin("default"); }
};

}  // namespace engine
