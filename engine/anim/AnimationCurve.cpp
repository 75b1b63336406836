#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

float Segment(const Keyframe& a, const Keyframe& b, float time) {
  float dt = b.time - a.time;
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  float s = (time - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

void CheckIndex(int index, size_t size) {
  if (index < 0 || static_cast<size_t>(index) >= size)
    throw std::out_of_range("AnimationCurve: key index " + std::to_string(index) + " out of range");
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
  for (const Keyframe& k : keys) Add(k);
}

AnimationCurve AnimationCurve::DefaultTween() { return AnimationCurve({{0, 0, 0, 1.7f}, {1, 1, 0.3f, 0}}); }
AnimationCurve AnimationCurve::EaseInOut() { return AnimationCurve({{0, 0, 0, 0}, {1, 1, 0, 0}}); }
AnimationCurve AnimationCurve::Flat() { return AnimationCurve({{0, 0, 0, 0}, {1, 0, 0, 0}}); }

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (std::isnan(time)) return keys_.front().value;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // Few keys is the usual case: a short forward scan beats a binary search there.
  size_t right = 1;
  if (keys_.size() <= 8) {
    while (keys_[right].time <= time) ++right;
  } else {
    right = static_cast<size_t>(std::upper_bound(keys_.begin(), keys_.end(), time,
                                                 [](float t, const Keyframe& k) { return t < k.time; }) -
                                keys_.begin());
  }
  return Segment(keys_[right - 1], keys_[right], time);
}

int AnimationCurve::AddKey(float time, float value, float inTangent, float outTangent) {
  if (!std::isfinite(time)) throw std::invalid_argument("AnimationCurve: a key's time must be finite");
  auto at = std::lower_bound(keys_.begin(), keys_.end(), time, [](const Keyframe& k, float t) { return k.time < t; });
  Keyframe key{time, value, inTangent, outTangent};
  if (at != keys_.end() && at->time == time) *at = key;
  else at = keys_.insert(at, key);
  return static_cast<int>(at - keys_.begin());
}

void AnimationCurve::RemoveKey(int index) {
  CheckIndex(index, keys_.size());
  keys_.erase(keys_.begin() + index);
}

float AnimationCurve::GetKeyTime(int index) const {
  CheckIndex(index, keys_.size());
  return keys_[static_cast<size_t>(index)].time;
}

float AnimationCurve::GetKeyValue(int index) const {
  CheckIndex(index, keys_.size());
  return keys_[static_cast<size_t>(index)].value;
}

}  // namespace engine
