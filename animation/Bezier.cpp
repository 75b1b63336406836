/*
 * Evaluates straight and quadratic segments and walks chains of them by length. CalLenth stores
 * the lengths that a chain's GetPointAtTime and GetDir read, so it has to run after segments are
 * added or moved.
 */
#include "animation/Bezier.h"

#include <algorithm>

namespace redoubt {

namespace {

// The unit vector from `a` to `b`, zero when they are (nearly) the same point.
engine::Vector3 Direction(engine::Vector3 a, engine::Vector3 b) {
  engine::Vector3 d = b - a;
  float m = d.magnitude();
  return m <= 0.00001f ? engine::Vector3{} : d / m;
}

}  // namespace

engine::Vector3 Bezier::GetPointAtTime(float t) const {
  if (powType == kStraight) return p0 * (1 - t) + p1 * t;
  float u = 1 - t;
  return p0 * (u * u) + p1 * (2 * t * u) + p2 * (t * t);
}

engine::Vector3 Bezier::GetDir(float t) const {
  if (powType == kStraight) return Direction(p0, p1);
  // The direction comes from two nearby samples; at t = 1 both are the same point, which gives
  // zero.
  return Direction(GetPointAtTime(t), GetPointAtTime(std::min(t + 0.0001f, 1.0f)));
}

float Bezier::CalLenth() {
  if (powType == kStraight) {
    length = (p0 - p1).magnitude();
    return length;
  }
  float sum = 0;
  engine::Vector3 prev = p0;
  for (int i = 1; i <= step; ++i) {
    // Summed chords come out slightly shorter than a true curve.
    engine::Vector3 p = GetPointAtTime(static_cast<float>(i) / step);
    sum += (p - prev).magnitude();
    prev = p;
  }
  length = sum;
  return length;
}

void BezierGroup::AddBezier(std::shared_ptr<Bezier> bezier) {
  if (!bezier) return;
  if (bezier->powType == Bezier::kStraight) {
    engine::Vector3 d = bezier->p0 - bezier->p1;
    // This compares squared length, so the limit is a distance of 0.00001, as in Direction.
    if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
  }
  beziers.push_back(std::move(bezier));
}

float BezierGroup::CalLenth() {
  float sum = 0;
  for (auto& b : beziers) sum += b->CalLenth();
  length = sum;
  return length;
}

engine::Vector3 BezierGroup::GetPointAtTime(float t) const {
  if (beziers.empty()) return {};
  float d = length * t, s = 0;
  for (const auto& b : beziers) {
    s += b->length;
    // With lengths 3 and 1, t = 0.875 gives d = 3.5, and the second segment is sampled at (3.5 - 4
    // + 1) / 1 = 0.5.
    if (b->length != 0 && d < s) return b->GetPointAtTime((d - s + b->length) / b->length);
  }
  return beziers.back()->GetPointAtTime(1);
}

engine::Vector3 BezierGroup::GetDir(float t) const {
  return Direction(GetPointAtTime(t), GetPointAtTime(std::min(t + 0.0001f, 1.0f)));
}

}  // namespace redoubt
