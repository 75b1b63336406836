/*
 * Turns keys into one cubic polynomial per pair of neighbouring keys, so that evaluating a time
 * costs only a few multiplications. Each change of keys_ is followed by Rebuild, which renews the
 * segments, the end values and the remembered segment together; without it, evaluation would go on
 * using the old coefficients. Times outside the remembered segment go to EvaluateElsewhere, which
 * settles the ends first and then searches the segments.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

void CheckIndex(int index, size_t size) {
  if (index < 0 || static_cast<size_t>(index) >= size)
    throw std::out_of_range("AnimationCurve: key index " + std::to_string(index) + " out of range");
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  // Built apart from keys_, so a throw for a non-finite time leaves the curve as it was.
  std::vector<Keyframe> sorted;
  for (const Keyframe& k : keys) Insert(sorted, k);
  keys_ = std::move(sorted);
  Rebuild();
}

size_t AnimationCurve::Insert(std::vector<Keyframe>& keys, const Keyframe& key) {
  // NaN would break the order lower_bound relies on, and infinity is the mark for a curve without
  // keys.
  if (!std::isfinite(key.time)) throw std::invalid_argument("AnimationCurve: a key's time must be finite");
  auto at = std::lower_bound(keys.begin(), keys.end(), key.time, [](const Keyframe& k, float t) { return k.time < t; });
  if (at != keys.end() && at->time == key.time) *at = key;
  else at = keys.insert(at, key);
  return static_cast<size_t>(at - keys.begin());
}

void AnimationCurve::Rebuild() {
  segments_.clear();
  last_ = {};
  firstTime_ = lastTime_ = kNoKeys;
  firstValue_ = lastValue_ = 0;
  if (!keys_.empty()) {
    firstTime_ = keys_.front().time;
    firstValue_ = keys_.front().value;
    lastTime_ = keys_.back().time;
    lastValue_ = keys_.back().value;
  }
  for (size_t i = 1; i < keys_.size(); ++i) {
    const Keyframe& k0 = keys_[i - 1];
    const Keyframe& k1 = keys_[i];
    float dt = k1.time - k0.time;
    // Insert keeps the times distinct, so dt is above 0. With a, b and c left at 0 the segment
    // holds k0.value, which is the step.
    Segment seg{k0.time, k1.time, 1 / dt, 0, 0, 0, k0.value};
    if (std::isfinite(k0.outTangent) && std::isfinite(k1.inTangent)) {
      // h00·v0 + h10·dt·m0 + h01·v1 + h11·dt·m1, gathered by powers of s.
      float m0 = dt * k0.outTangent, m1 = dt * k1.inTangent;
      // For DefaultTween m0 is 1.7 and m1 is 0.3, so a = 1.7 - 2 + 0.3 = 0, b = -3.4 + 3 - 0.3 =
      // -0.7 and c = 1.7.
      seg.a = 2 * k0.value + m0 - 2 * k1.value + m1;
      seg.b = -3 * k0.value - 2 * m0 + 3 * k1.value - m1;
      seg.c = m0;
    }
    segments_.push_back(seg);
  }
  if (!segments_.empty()) last_ = segments_.front();
}

AnimationCurve AnimationCurve::DefaultTween() { return AnimationCurve({{0, 0, 0, 1.7f}, {1, 1, 0.3f, 0}}); }
AnimationCurve AnimationCurve::EaseInOut() { return AnimationCurve({{0, 0, 0, 0}, {1, 1, 0, 0}}); }
AnimationCurve AnimationCurve::Flat() { return AnimationCurve({{0, 0, 0, 0}, {1, 0, 0, 0}}); }

size_t AnimationCurve::FindSegment(float time) const {
  // Finds the first segment that starts after the time; the one before it holds the time. A time
  // before the first key would make the subtraction wrap, so the caller rules that out.
  auto after = std::upper_bound(segments_.begin(), segments_.end(), time,
                                [](float t, const Segment& seg) { return t < seg.start; });
  return static_cast<size_t>(after - segments_.begin()) - 1;
}

float AnimationCurve::EvaluateElsewhere(float time) const {
  if (!(time > firstTime_)) return firstValue_;  // NaN included; a curve without keys is 0
  // A one-key curve ends here at the latest, since its first and last times are equal, so the
  // search below has a segment to find.
  if (time >= lastTime_) return lastValue_;
  last_ = segments_[FindSegment(time)];
  return last_.At(time);
}

int AnimationCurve::AddKey(float time, float value, float inTangent, float outTangent) {
  size_t index = Insert(keys_, {time, value, inTangent, outTangent});
  Rebuild();
  return static_cast<int>(index);
}

void AnimationCurve::RemoveKey(int index) {
  CheckIndex(index, keys_.size());
  keys_.erase(keys_.begin() + index);
  Rebuild();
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
