/*
 * Turns skeleton JSON text into a shared SkeletonData and answers lookups by name on the result.
 * Parsing runs through bones, slots, skins and animations in that order, because each section
 * resolves names to indices in the vectors filled before it, so the blocks can't be reordered. The
 * small readers at the top supply defaults and check types. A fault they find is thrown with the
 * path of its place, so the caller gets a whole asset or none.
 */
#include "engine/anim/SkeletonData.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/SpriteAtlas.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Doesn't return, so code after a check may use the index or value as valid. `where` is empty for
// faults of the document's root.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw SkeletonFormatError("skeleton " + where + ": " + what);
}

// Only an absent key gives the fallback; a key holding null is a fault here, while Text counts
// null as absent.
float Number(const Json& j, const char* key, float fallback, const std::string& where) {
  if (!j.contains(key)) return fallback;
  const Json& v = j.at(key);
  if (!v.is_number()) Fail(where, std::string("\"") + key + "\" must be a number");
  return v.get<float>();
}

// Absent and null both read as empty text unless `required`. A required key may still hold an
// empty string, since only its presence is checked.
std::string Text(const Json& j, const char* key, const std::string& where, bool required = false) {
  if (!j.contains(key) || j.at(key).is_null()) {
    if (required) Fail(where, std::string("\"") + key + "\" is missing");
    return {};
  }
  if (!j.at(key).is_string()) Fail(where, std::string("\"") + key + "\" must be a string");
  return j.at(key).get<std::string>();
}

// "rrggbbaa" (or "rrggbb") in hexadecimal.
Color ParseColor(const Json& j, const char* key, const std::string& where) {
  std::string hex = Text(j, key, where);
  if (hex.empty()) return Color::white();
  // Must come before std::stoi, which throws its own exception type on text without digits instead
  // of a SkeletonFormatError.
  if ((hex.size() != 8 && hex.size() != 6) || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    Fail(where, "a colour is \"rrggbbaa\" in hexadecimal");
  // With six digits, offset 6 lies past the end and alpha becomes 1. With eight, "ff800040" gives
  // 1, 128/255 = 0.502, 0 and 64/255 = 0.251.
  auto channel = [&](size_t i) { return i < hex.size() ? static_cast<float>(std::stoi(hex.substr(i, 2), nullptr, 16)) / 255 : 1.0f; };
  return {channel(0), channel(2), channel(4), channel(6)};
}

// Returns a reference into `j` or to a static empty value, so callers can loop over an optional
// section without testing for it. `j` must outlive the result.
const Json& Member(const Json& j, const char* key, Json::value_t type, const std::string& where) {
  static const Json emptyArray = Json::array(), emptyObject = Json::object();
  if (!j.contains(key)) return type == Json::value_t::array ? emptyArray : emptyObject;
  const Json& v = j.at(key);
  if (v.type() != type) Fail(where, std::string("\"") + key + (type == Json::value_t::array ? "\" must be an array" : "\" must be an object"));
  return v;
}

// Frames in time order; each frame's value fields read by `read`.
template <class Read>
void ReadFrames(const Json& frames, Timeline& t, const std::string& where, Read&& read) {
  // Refusing an empty array is what lets Parse take `t.times.back()` as the timeline's end.
  if (!frames.is_array() || frames.empty()) Fail(where, "a timeline is a non-empty array of frames");
  // Below every permitted time, so the first frame passes the order check.
  float last = -1;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Json& f = frames[i];
    std::string at = where + "[" + std::to_string(i) + "]";
    if (!f.is_object()) Fail(at, "a frame is an object");
    float time = Number(f, "time", 0, at);
    // Equal times are accepted: 0, 0.5, 0.5 is fine, while 0.5, 0.4 is refused.
    if (time < 0 || time < last) Fail(at, "frame times must not decrease and not be negative");
    last = time;
    t.times.push_back(time);
    // `read` must append the same number of entries for each frame, because values and names are
    // matched to `times` by position alone.
    read(f, at);
  }
}

}  // namespace

void Skin::SetAttachment(int slot, const std::string& name, std::shared_ptr<const RegionAttachment> attachment) {
  // An attachment already held under the same slot and name is replaced.
  attachments_[{slot, name}] = std::move(attachment);
}

std::shared_ptr<const RegionAttachment> Skin::GetAttachment(int slot, const std::string& name) const {
  auto it = attachments_.find(std::pair<int, std::string>{slot, name});
  return it == attachments_.end() ? nullptr : it->second;
}

void Skin::AddSkin(const Skin& other) {
  // Only the pointers are copied, so both skins share the same const regions.
  for (const auto& [key, attachment] : other.attachments_) attachments_[key] = attachment;
}

// Linear search, -1 when absent. Parse also calls this while `bones` is still being filled, and
// then it sees just the bones read so far.
int SkeletonData::FindBone(std::string_view name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

int SkeletonData::FindSlot(std::string_view name) const {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == name) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<Skin> SkeletonData::FindSkin(std::string_view name) const {
  for (const auto& s : skins)
    if (s->name() == name) return s;
  return nullptr;
}

// The pointer goes into the `animations` vector, so it holds only while the asset lives and that
// vector isn't changed.
const AnimationData* SkeletonData::FindAnimation(std::string_view name) const {
  for (const auto& a : animations)
    if (a.name == name) return &a;
  return nullptr;
}

std::string SkeletonData::AtlasNameOf(std::string_view text) {
  // With exceptions turned off, malformed text comes back as a discarded value, which is then
  // reported as a SkeletonFormatError like other faults.
  Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) Fail("", "not a JSON object");
  return Text(root, "atlas", "");
}

std::shared_ptr<SkeletonData> SkeletonData::Parse(std::string_view text, const std::shared_ptr<SpriteAtlas>& atlas,
                                                  std::string name) {
  Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) Fail("", "not a JSON object");
  auto data = std::make_shared<SkeletonData>();
  data->SetName(std::move(name));

  const Json& bones = Member(root, "bones", Json::value_t::array, "");
  if (bones.empty()) Fail("bones", "a skeleton has at least one bone");
  for (size_t i = 0; i < bones.size(); ++i) {
    std::string at = "bones[" + std::to_string(i) + "]";
    const Json& b = bones[i];
    if (!b.is_object()) Fail(at, "a bone is an object");
    BoneData bone;
    bone.name = Text(b, "name", at, true);
    // Names must be unique because slots, children and timelines refer to bones by name, and a
    // search would find only the first.
    if (data->FindBone(bone.name) >= 0) Fail(at, "a second bone named " + bone.name);
    std::string parent = Text(b, "parent", at);
    if (!parent.empty()) {
      // This bone isn't in the vector yet, so naming itself or a later bone fails. Every parent
      // index is therefore smaller than its child's, which rules out cycles and lets one forward
      // pass handle parents first.
      bone.parent = data->FindBone(parent);
      if (bone.parent < 0) Fail(at, "the parent " + parent + " must come before its children");
    } else if (i > 0) {
      // Together with the parent lookup, which can't succeed for the first bone, this leaves
      // exactly one root, at index 0.
      Fail(at, "only the first bone has no parent");
    }
    bone.x = Number(b, "x", 0, at);
    bone.y = Number(b, "y", 0, at);
    bone.rotation = Number(b, "rotation", 0, at);
    bone.scaleX = Number(b, "scaleX", 1, at);
    bone.scaleY = Number(b, "scaleY", 1, at);
    data->bones.push_back(std::move(bone));
  }

  const Json& slots = Member(root, "slots", Json::value_t::array, "");
  for (size_t i = 0; i < slots.size(); ++i) {
    std::string at = "slots[" + std::to_string(i) + "]";
    const Json& s = slots[i];
    if (!s.is_object()) Fail(at, "a slot is an object");
    SlotData slot;
    slot.name = Text(s, "name", at, true);
    if (data->FindSlot(slot.name) >= 0) Fail(at, "a second slot named " + slot.name);
    std::string bone = Text(s, "bone", at, true);
    slot.bone = data->FindBone(bone);
    if (slot.bone < 0) Fail(at, "no bone named " + bone);
    // Kept as a name and not checked against the skins, which are read later.
    slot.attachment = Text(s, "attachment", at);
    slot.color = ParseColor(s, "color", at);
    data->slots.push_back(std::move(slot));
  }

  const Json& skins = Member(root, "skins", Json::value_t::object, "");
  for (const auto& [skinName, bySlot] : skins.items()) {
    std::string at = "skins." + skinName;
    if (!bySlot.is_object()) Fail(at, "a skin maps slot names to attachments");
    auto skin = std::make_shared<Skin>(skinName);
    for (const auto& [slotName, byName] : bySlot.items()) {
      int slot = data->FindSlot(slotName);
      if (slot < 0) Fail(at, "no slot named " + slotName);
      if (!byName.is_object()) Fail(at + "." + slotName, "attachments by name");
      for (const auto& [attachmentName, a] : byName.items()) {
        std::string where = at + "." + slotName + "." + attachmentName;
        if (!a.is_object()) Fail(where, "an attachment is an object");
        auto region = std::make_shared<RegionAttachment>();
        region->name = attachmentName;
        region->spriteName = Text(a, "sprite", where);
        // The attachment's own name serves as the sprite name when none is given.
        if (region->spriteName.empty()) region->spriteName = attachmentName;
        // Without an atlas the sprite stays null and parsing goes on, so a skeleton can be read
        // without its images.
        if (atlas) region->sprite = atlas->GetSprite(region->spriteName);
        region->x = Number(a, "x", 0, where);
        region->y = Number(a, "y", 0, where);
        region->rotation = Number(a, "rotation", 0, where);
        region->scaleX = Number(a, "scaleX", 1, where);
        region->scaleY = Number(a, "scaleY", 1, where);
        // The sprite's rect supplies the size the document leaves out: a 64 by 32 sprite with only
        // "width": 100 becomes 100 by 32. Without a sprite a missing size is 0.
        float nativeW = region->sprite ? region->sprite->rect().width : 0;
        float nativeH = region->sprite ? region->sprite->rect().height : 0;
        region->width = Number(a, "width", nativeW, where);
        region->height = Number(a, "height", nativeH, where);
        region->color = ParseColor(a, "color", where);
        skin->SetAttachment(slot, attachmentName, std::move(region));
      }
    }
    // nlohmann::json walks objects in key order, not file order. Skins written as red, default,
    // blue end up as default, blue, red.
    if (skinName == "default") data->skins.insert(data->skins.begin(), std::move(skin));
    else data->skins.push_back(std::move(skin));
  }

  const Json& animations = Member(root, "animations", Json::value_t::object, "");
  for (const auto& [animName, anim] : animations.items()) {
    std::string at = "animations." + animName;
    if (!anim.is_object()) Fail(at, "an animation is an object");
    AnimationData animation;
    animation.name = animName;
    // The loop may run over this call's result directly because Member returns a reference to
    // something that outlives the loop; returning by value would leave it dangling.
    for (const auto& [boneName, kinds] : Member(anim, "bones", Json::value_t::object, at).items()) {
      int bone = data->FindBone(boneName);
      std::string where = at + ".bones." + boneName;
      if (bone < 0) Fail(where, "no bone named " + boneName);
      if (!kinds.is_object()) Fail(where, "timelines by kind");
      for (const auto& [kind, frames] : kinds.items()) {
        Timeline t;
        t.target = bone;
        std::string w = where + "." + kind;
        if (kind == "rotate") {
          t.kind = TimelineKind::Rotate;
          ReadFrames(frames, t, w, [&](const Json& f, const std::string& fa) { t.values.push_back(Number(f, "angle", 0, fa)); });
        } else if (kind == "translate" || kind == "scale") {
          t.kind = kind == "translate" ? TimelineKind::Translate : TimelineKind::Scale;
          // A missing coordinate takes the neutral value of its kind, so a scale frame with only
          // "x": 2 gives 2, 1, and a translate frame gives 2, 0.
          float fallback = kind == "scale" ? 1.0f : 0.0f;
          ReadFrames(frames, t, w, [&](const Json& f, const std::string& fa) {
            t.values.push_back(Number(f, "x", fallback, fa));
            t.values.push_back(Number(f, "y", fallback, fa));
          });
        } else {
          Fail(w, "a bone timeline is rotate, translate or scale");
        }
        // The longest timeline sets the length: a rotate ending at 0.8 and a translate ending at
        // 1.2 give 1.2.
        animation.duration = std::max(animation.duration, t.times.back());
        animation.timelines.push_back(std::move(t));
      }
    }
    for (const auto& [slotName, kinds] : Member(anim, "slots", Json::value_t::object, at).items()) {
      int slot = data->FindSlot(slotName);
      std::string where = at + ".slots." + slotName;
      if (slot < 0) Fail(where, "no slot named " + slotName);
      if (!kinds.is_object()) Fail(where, "timelines by kind");
      for (const auto& [kind, frames] : kinds.items()) {
        Timeline t;
        t.target = slot;
        std::string w = where + "." + kind;
        if (kind == "attachment") {
          t.kind = TimelineKind::Attachment;
          // A missing or null name is stored as empty, which stands for no attachment from that
          // frame.
          ReadFrames(frames, t, w, [&](const Json& f, const std::string& fa) { t.names.push_back(Text(f, "name", fa)); });
        } else if (kind == "color") {
          t.kind = TimelineKind::Color;
          ReadFrames(frames, t, w, [&](const Json& f, const std::string& fa) {
            Color c = ParseColor(f, "color", fa);
            // Four floats per frame, so the colour of frame i starts at index 4 * i.
            t.values.insert(t.values.end(), {c.r, c.g, c.b, c.a});
          });
        } else {
          Fail(w, "a slot timeline is attachment or color");
        }
        animation.duration = std::max(animation.duration, t.times.back());
        animation.timelines.push_back(std::move(t));
      }
    }
    data->animations.push_back(std::move(animation));
  }
  return data;
}

}  // namespace engine
