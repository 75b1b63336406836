// An easing curve: keys (time, value, in-tangent, out-tangent) in time order, evaluated by cubic
// Hermite interpolation between the two keys around the time, with the left key's out-tangent and the
// right key's in-tangent. Tangents are slopes in value per unit of time, so they are scaled by the
// key interval. Before the first key and after the last the curve holds the end key's value; a
// curve without keys is 0 everywhere. An infinite tangent makes the segment a step (it holds the
// left key's value).
//
// Plain value-like class: scripts build their own (`AnimationCurve()`, `AddKey`), components own one
// each and share it with scripts through a shared pointer.
#pragma once

#include <limits>
#include <vector>

#include "engine/ClassDecl.h"

namespace engine {

struct Keyframe {
  REDOUBT_PLAIN_CLASS(Keyframe)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template constructor<>();
    d.template constructor<float, float, float, float>();
    d.template field<&Self::time>("time");
    d.template field<&Self::value>("value");
    d.template field<&Self::inTangent>("inTangent");
    d.template field<&Self::outTangent>("outTangent");
  }
  Keyframe() = default;
  Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}

  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class AnimationCurve {
  REDOUBT_PLAIN_CLASS(AnimationCurve)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template constructor<>();
    d.template method<&Self::Evaluate>("Evaluate");
    d.template method<&Self::AddKey>("AddKey");
    d.template method<&Self::RemoveKey>("RemoveKey");
    d.template method<&Self::ClearKeys>("ClearKeys");
    d.template method<&Self::GetKeyTime>("GetKeyTime");
    d.template method<&Self::GetKeyValue>("GetKeyValue");
    d.template property<&Self::length, nullptr>("length");
    d.template property<&Self::keys, &Self::SetKeys>("keys");
  }

  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // 0 → 0 with out-tangent 1.7, 1 → 1 with in-tangent 0.3: 1.7t − 0.7t², a fast start easing into
  // the end. Every new tween starts with its own copy.
  static AnimationCurve DefaultTween();
  // (0, 0) and (1, 1) with flat tangents: the smooth ease-in-out 3t² − 2t³.
  static AnimationCurve EaseInOut();
  // The constant 0 over 0..1 (flat tangents).
  static AnimationCurve Flat();

  // Evaluation reads only the curve object while the time stays in the segment used last (a tween
  // sweeping its curve, or any two-key curve); another segment is looked up and remembered. Frame
  // loop only (the remembered segment is not shared between threads).
  float Evaluate(float time) const {
    if (time >= last_.start && time < last_.end) [[likely]]
      return last_.At(time);
    return EvaluateElsewhere(time);
  }

  // Inserts a key at its place in time order (a key at an existing time replaces it); returns its index.
  int AddKey(float time, float value, float inTangent, float outTangent);
  int Add(Keyframe key) { return AddKey(key.time, key.value, key.inTangent, key.outTangent); }
  void RemoveKey(int index);
  void ClearKeys() {
    keys_.clear();
    Rebuild();
  }
  float GetKeyTime(int index) const;
  float GetKeyValue(int index) const;
  int length() const { return static_cast<int>(keys_.size()); }
  // Every key in time order. Setting them sorts them (a later key at the same time replaces an
  // earlier one), as adding them one by one would; templates author curves this way.
  const std::vector<Keyframe>& keys() const { return keys_; }
  void SetKeys(std::vector<Keyframe> keys);

 private:
  // Each segment's Hermite cubic in powers of the local parameter s = (time − start) / interval,
  // rebuilt when the keys change.
  struct Segment {
    float start = 0, end = 0, invInterval = 0;
    float a = 0, b = 0, c = 0, d = 0;  // ((a·s + b)·s + c)·s + d
    float At(float time) const {
      float s = (time - start) * invInterval;
      return ((a * s + b) * s + c) * s + d;
    }
  };
  // Outside the remembered segment: the end values, or another segment (then remembered).
  float EvaluateElsewhere(float time) const;
  void Rebuild();
  // Puts a key at its place in time order (replacing one at the same time); returns its index.
  static size_t Insert(std::vector<Keyframe>& keys, const Keyframe& key);
  size_t FindSegment(float time) const;  // the segment whose [start, end) holds a time inside the keys

  // What Evaluate reads comes first.
  mutable Segment last_;  // the segment evaluated last (empty: its start and end are equal)
  float firstTime_ = kNoKeys, firstValue_ = 0, lastTime_ = kNoKeys, lastValue_ = 0;
  std::vector<Keyframe> keys_;
  std::vector<Segment> segments_;
  // Every time is "before the keys" of a curve without keys.
  static constexpr float kNoKeys = std::numeric_limits<float>::infinity();
};

}  // namespace engine
