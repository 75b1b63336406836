// Path segments parametrised by arc length: a straight segment p0 → p1 or a quadratic one from p0
// through the control point p1 to p2, and chains of them.
#pragma once

#include <memory>
#include <vector>

#include "engine/ClassDecl.h"
#include "engine/Math.h"

namespace redoubt {

class Bezier {
  REDOUBT_PLAIN_CLASS(Bezier)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template constructor<engine::Vector3, engine::Vector3>();
    d.template constructor<engine::Vector3, engine::Vector3, engine::Vector3>();
    d.template staticField<&Bezier::step>("step");
    d.template field<&Self::p0>("p0");
    d.template field<&Self::p1>("p1");
    d.template field<&Self::p2>("p2");
    d.template field<&Self::length>("length");
    d.template field<&Self::powType>("powType");
    d.template method<&Self::GetPointAtTime>("GetPointAtTime");
    d.template method<&Self::GetDir>("GetDir");
    d.template method<&Self::CalLenth>("CalLenth");
  }

  static constexpr int kStraight = 2, kQuadratic = 3;
  static inline const int step = 100;  // chords that measure a curved segment

  Bezier(engine::Vector3 from, engine::Vector3 to) : p0(from), p1(to), powType(kStraight) {}
  Bezier(engine::Vector3 from, engine::Vector3 control, engine::Vector3 to)
      : p0(from), p1(control), p2(to), powType(kQuadratic) {}

  engine::Vector3 p0, p1, p2;
  float length = 0;  // set by CalLenth
  int powType;

  engine::Vector3 GetPointAtTime(float t) const;
  // Unit direction at t; zero where the path does not move (a quadratic's t = 1).
  engine::Vector3 GetDir(float t) const;
  float CalLenth();
};

class BezierGroup {
  REDOUBT_PLAIN_CLASS(BezierGroup)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template constructor<>();
    d.template field<&Self::beziers>("beziers");
    d.template field<&Self::length>("length");
    d.template method<&Self::AddBezier>("AddBezier");
    d.template method<&Self::CalLenth>("CalLenth");
    d.template method<&Self::GetPointAtTime>("GetPointAtTime");
    d.template method<&Self::GetDir>("GetDir");
  }

  std::vector<std::shared_ptr<Bezier>> beziers;
  float length = 0;

  // Appends, except a straight segment whose ends coincide.
  void AddBezier(std::shared_ptr<Bezier> bezier);
  float CalLenth();
  // The point at `t` of the total length: in the first segment whose running end lies beyond it.
  engine::Vector3 GetPointAtTime(float t) const;
  engine::Vector3 GetDir(float t) const;
};

}  // namespace redoubt
