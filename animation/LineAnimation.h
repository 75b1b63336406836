// Movement along lines and curves. Axis locks: before each application, every axis whose
// `isLockAxes` component is exactly 1 takes the object's current value into both `from` and `to`,
// so a locked axis never moves (z is locked by default).
//
//   LineAnimation          straight, local position (unclamped)
//   RTLineAnimation        straight, the rect transform's anchored position (x and y)
//   BezierLineAnimation    quadratic from `from` through `cross` to `to`, local position
//   FantasyLineAnimation   straight, pushed sideways by `fantasyCurve` × the line's length × range
#pragma once

#include <memory>

#include "animation/TTweenAnimation.h"

namespace redoubt {

class LineAnimation : public TTweenAnimation {
  REDOUBT_CLASS(LineAnimation, TTweenAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::isLockAxes>("isLockAxes");
    d.template field<&Self::from>("from");
    d.template field<&Self::to>("to");
  }

  engine::Vector3 isLockAxes{0, 0, 1};
  engine::Vector3 from, to;

  void TweenPlayIntervarl(float value) override;

 protected:
  // Copies the locked axes of `current` into `from` and `to`.
  void LockAxes(engine::Vector3 current, bool withZ = true);
};

class RTLineAnimation : public LineAnimation {
  REDOUBT_CLASS(RTLineAnimation, LineAnimation)
 public:
  template <class D>
  static void Declare(D&) {}
  void TweenPlayIntervarl(float value) override;
};

class BezierLineAnimation : public TTweenAnimation {
  REDOUBT_CLASS(BezierLineAnimation, TTweenAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::from>("from");
    d.template field<&Self::cross>("cross");
    d.template field<&Self::to>("to");
    d.template function<&Self::GetPointAtTime>("GetPointAtTime");
  }

  engine::Vector3 from, cross, to;

  static engine::Vector3 GetPointAtTime(engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2, float t);
  void TweenPlayIntervarl(float value) override;
};

class FantasyLineAnimation : public LineAnimation {
  REDOUBT_CLASS(FantasyLineAnimation, LineAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::fantasyCurve>("fantasyCurve");
    d.template field<&Self::fantasyCurveRange>("fantasyCurveRange");
    d.template field<&Self::IsLineDirection>("IsLineDirection");
  }

  std::shared_ptr<engine::AnimationCurve> fantasyCurve =
      std::make_shared<engine::AnimationCurve>(engine::AnimationCurve::Flat());
  float fantasyCurveRange = 1;
  bool IsLineDirection = false;  // turn the object along its path
  float sinResult = 0, cosResult = 0;

  void TweenLoadFrame() override;
  void TweenPlayIntervarl(float value) override;

 private:
  float Bend(float v) const { return fantasyCurve ? fantasyCurve->Evaluate(v) : 0; }
};

}  // namespace redoubt
