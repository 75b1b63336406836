/*
 * Advances the clocks of animation tracks and blends timeline values into a skeleton's bones and
 * slots. Update moves the time of each entry and drops a finished crossfade; Apply resets the pose
 * and lays the tracks over it in order, so a later track works on what the earlier ones left. New
 * entries go in through Replace, which links the outgoing entry behind the new one when that has a
 * mix duration. Only local poses are written here, so UpdateWorldTransform has to follow Apply.
 */
#include "engine/anim/AnimationState.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The frame at or before `time` (0 before the first) and the fraction towards the next.
struct FramePosition {
  size_t frame;
  float t;
};

// Needs at least one time, in ascending order. With times 0, 0.5 and 1 and a time of 0.75, next is
// 2 and span is 0.5, which gives frame 1 and t 0.5.
FramePosition Locate(const std::vector<float>& times, float time) {
  if (time <= times.front()) return {0, 0};
  if (time >= times.back()) return {times.size() - 1, 0};
  size_t next = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
  float span = times[next] - times[next - 1];
  return {next - 1, span > 0 ? (time - times[next - 1]) / span : 0};
}

// Values lie frame by frame, width floats to a frame: with width 2, component 1 of frame 3 is
// values[7].
float Sample(const Timeline& tl, FramePosition at, size_t width, size_t component) {
  float v0 = tl.values[at.frame * width + component];
  if (at.t == 0 || at.frame + 1 >= tl.times.size()) return v0;
  float v1 = tl.values[(at.frame + 1) * width + component];
  return v0 + (v1 - v0) * at.t;
}

}  // namespace

std::string TrackEntry::animationName() const { return animation ? animation->name : "<empty>"; }

float TrackEntry::AnimationTime() const {
  float end = animationEnd();
  // Also keeps fmod from a zero divisor, which would give NaN. With an end of 2 and a track time
  // of 5, a looping entry is at 1 and any other stays at 2.
  if (end <= 0) return 0;
  if (loop) return std::fmod(trackTime, end);
  return std::min(trackTime, end);
}

void ApplyAnimation(const AnimationData& animation, Skeleton& skeleton, float time, float alpha) {
  for (const Timeline& tl : animation.timelines) {
    FramePosition at = Locate(tl.times, time);
    switch (tl.kind) {
      case TimelineKind::Rotate: {
        Bone& b = skeleton.bones()[static_cast<size_t>(tl.target)];
        // Rotation keys are offsets from the setup pose. With setup 10, a key of 20 and alpha 0.5,
        // the target is 30 and a bone still at 10 moves to 20.
        float target = b.data->rotation + Sample(tl, at, 1, 0);
        b.rotation += (target - b.rotation) * alpha;
        break;
      }
      case TimelineKind::Translate: {
        Bone& b = skeleton.bones()[static_cast<size_t>(tl.target)];
        b.x += (b.data->x + Sample(tl, at, 2, 0) - b.x) * alpha;
        b.y += (b.data->y + Sample(tl, at, 2, 1) - b.y) * alpha;
        break;
      }
      case TimelineKind::Scale: {
        Bone& b = skeleton.bones()[static_cast<size_t>(tl.target)];
        // Scale keys are factors on the setup scale, so a key of 1 means the setup size, not a key
        // of 0.
        b.scaleX += (b.data->scaleX * Sample(tl, at, 2, 0) - b.scaleX) * alpha;
        b.scaleY += (b.data->scaleY * Sample(tl, at, 2, 1) - b.scaleY) * alpha;
        break;
      }
      case TimelineKind::Attachment: {
        if (alpha < 0.5f) break;  // a crossfade switches attachments half way
        Slot& s = skeleton.slots()[static_cast<size_t>(tl.target)];
        // Names are held until the next frame, so at.t plays no part. An empty name yields no
        // attachment and hides the slot.
        s.attachment = skeleton.GetAttachment(tl.target, tl.names[at.frame]);
        break;
      }
      case TimelineKind::Color: {
        Slot& s = skeleton.slots()[static_cast<size_t>(tl.target)];
        float* channels[4] = {&s.color.r, &s.color.g, &s.color.b, &s.color.a};
        // Colour keys are absolute values that replace the setup colour, unlike the bone keys.
        for (size_t i = 0; i < 4; ++i) *channels[i] += (Sample(tl, at, 4, i) - *channels[i]) * alpha;
        break;
      }
    }
  }
}

std::shared_ptr<TrackEntry> AnimationState::Replace(int track, std::shared_ptr<TrackEntry> entry) {
  if (track < 0) return nullptr;
  auto index = static_cast<size_t>(track);
  // Tracks skipped over by the resize stay null, and Update and Apply pass over them.
  if (tracks_.size() <= index) tracks_.resize(index + 1);
  if (tracks_[index] && entry->mixDuration > 0) {
    entry->mixingFrom = tracks_[index];
    entry->mixingFrom->mixingFrom.reset();  // one crossfade at a time
  }
  tracks_[index] = entry;
  return entry;
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
  const AnimationData* animation = data_->FindAnimation(name);
  if (!animation) return nullptr;
  auto entry = std::make_shared<TrackEntry>();
  entry->animation = animation;
  entry->loop = loop;
  return Replace(track, std::move(entry));
}

std::shared_ptr<TrackEntry> AnimationState::SetEmptyAnimation(int track, float mixDuration) {
  auto entry = std::make_shared<TrackEntry>();
  entry->mixDuration = mixDuration;
  return Replace(track, std::move(entry));
}

std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int track) const {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[static_cast<size_t>(track)];
}

void AnimationState::Update(float delta) {
  delta *= timeScale;
  for (auto& entry : tracks_) {
    if (!entry) continue;
    float step = delta * entry->timeScale;
    entry->trackTime += step;
    if (entry->mixingFrom) {
      // The outgoing animation keeps its own speed, while mixTime follows the incoming entry's
      // step: a new entry with timeScale 0 halts the mix too.
      entry->mixingFrom->trackTime += delta * entry->mixingFrom->timeScale;
      entry->mixTime += step;
      if (entry->mixTime >= entry->mixDuration) entry->mixingFrom.reset();
    }
  }
}

void AnimationState::Apply(Skeleton& skeleton) const {
  // ApplyAnimation moves from the current pose towards its target, so without this reset the
  // weighted steps would pile up from one call to the next.
  skeleton.SetBonesToSetupPose();
  skeleton.ResetSlots();
  for (const auto& entry : tracks_) {
    if (!entry) continue;
    float alpha = 1;
    if (const auto& from = entry->mixingFrom) {
      // The outgoing animation fades out over the setup pose, the incoming one is laid over it.
      alpha = std::clamp(entry->mixTime / entry->mixDuration, 0.0f, 1.0f);
      // With mixTime 0.05 and mixDuration 0.2, alpha is 0.25 and the outgoing animation gets 0.75.
      if (from->animation) ApplyAnimation(*from->animation, skeleton, from->AnimationTime(), 1 - alpha);
    }
    if (entry->animation) ApplyAnimation(*entry->animation, skeleton, entry->AnimationTime(), alpha);
  }
}

}  // namespace engine
