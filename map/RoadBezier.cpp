/*
 * Evaluates the road's cubic in local space and derives sampled vertices, a length and a
 * world-space drawing from its control points. UpdatePoint and ResetPoint change control points
 * only, so CalcBezierPoint and CalcLength must run after them, or verts and length keep describing
 * the old curve. GetDebugDrawing converts what is stored and samples nothing itself.
 */
#include "map/RoadBezier.h"

#include <algorithm>
#include <stdexcept>

#include "engine/GameObject.h"

namespace redoubt {

using engine::Vector3;

Vector3 RoadBezier::GetPointAtTime(float t) const {
  float u = 1 - t;
  return p1 * (u * u * u) + p2 * (3 * u * u * t) + p3 * (3 * u * t * t) + p4 * (t * t * t);
}

void RoadBezier::CalcBezierPoint() {
  verts.clear();
  verts.push_back(GetPointAtTime(0));
  float t = 0;
  do {
    t = std::min(t + smoothDelta, 1.0f);
    verts.push_back(GetPointAtTime(t));
  } while (t < 1);
}

void RoadBezier::UpdatePoint() {
  if (!startPos || !endPos) throw std::runtime_error("RoadBezier.UpdatePoint: road " + gameObject()->name() + " has no end markers");
  engine::Transform* self = transform();
  p1 = self->InverseTransformPoint(startPos->position());
  p4 = self->InverseTransformPoint(endPos->position());
}

void RoadBezier::ResetPoint() {
  UpdatePoint();
  // Needs the fresh ends from UpdatePoint. With p1 at 0 and p4 at 9 on an axis, p2 becomes 3 and
  // p3 becomes 6.
  p2 = (2 * p1 + p4) / 3;
  p3 = (p1 + 2 * p4) / 3;
}

void RoadBezier::CalcLength() {
  float sum = 0;
  Vector3 previous = p1;
  for (int i = 1; i <= step; ++i) {
    Vector3 point = GetPointAtTime(static_cast<float>(i) / static_cast<float>(step));
    sum += (point - previous).magnitude();
    previous = point;
  }
  length = sum;
}

RoadBezier::DebugDrawing RoadBezier::GetDebugDrawing() const {
  engine::Transform* self = transform();
  DebugDrawing out;
  out.polyline.reserve(verts.size());
  for (const Vector3& v : verts) out.polyline.push_back(self->TransformPoint(v));
  out.start = self->TransformPoint(p1);
  out.end = self->TransformPoint(p4);
  out.color = lineColor;
  return out;
}

}  // namespace redoubt
