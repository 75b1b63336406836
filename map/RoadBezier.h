// One road's shape: a cubic Bézier curve in the road object's local space, with sampled vertices for
// drawing and a measured length, which is the road's weight in the road graph (GMap).
//
// Everything is single precision, as the stored map data was made: the sampled parameter is
// accumulated step by step, so it reaches 1 only through the final clamp (102 vertices), while the
// length's chords take each parameter afresh.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Transform.h"
#include "engine/Weak.h"

namespace redoubt {

class RoadBezier : public engine::Component {
  REDOUBT_CLASS(RoadBezier, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::startPos>("startPos");
    d.template field<&Self::endPos>("endPos");
    d.template field<&Self::p1>("p1");
    d.template field<&Self::p2>("p2");
    d.template field<&Self::p3>("p3");
    d.template field<&Self::p4>("p4");
    d.template field<&Self::length>("length");
    d.template field<&Self::verts>("verts");
    d.template field<&Self::lineColor>("lineColor");
    d.template method<&Self::GetPointAtTime>("GetPointAtTime");
    d.template method<&Self::CalcBezierPoint>("CalcBezierPoint");
    d.template method<&Self::UpdatePoint>("UpdatePoint");
    d.template method<&Self::ResetPoint>("ResetPoint");
    d.template method<&Self::CalcLength>("CalcLength");
  }

  static constexpr int step = 100;              // chords that measure the length
  static constexpr float smoothDelta = 0.01f;   // parameter spacing of the sampled vertices

  engine::Weak<engine::Transform> startPos;     // scene markers of the two ends
  engine::Weak<engine::Transform> endPos;
  engine::Vector3 p1, p2, p3, p4;               // control points, local; p1 the start, p4 the end
  float length = 0;                             // polyline length, kept with the map data
  std::vector<engine::Vector3> verts;           // sampled points, local
  engine::Color lineColor{0, 0, 1, 1};

  // The curve point at t (not clamped), local space.
  engine::Vector3 GetPointAtTime(float t) const;
  // Samples `verts` from t = 0 to 1 in steps of smoothDelta.
  void CalcBezierPoint();
  // p1 and p4 from the end markers' world positions.
  void UpdatePoint();
  // UpdatePoint, then the inner control points at the thirds: a straight road.
  void ResetPoint();
  // `length` from `step` chords.
  void CalcLength();

  // What a scene view draws for the road: the sampled polyline and the two ends, in world space.
  struct DebugDrawing {
    std::vector<engine::Vector3> polyline;
    engine::Vector3 start, end;
    float radius = 0.02f;
    engine::Color color;
  };
  DebugDrawing GetDebugDrawing() const;
};

}  // namespace redoubt
