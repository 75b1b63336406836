// A tween: the frame clock counted in seconds (`fps` 1, `length` = `delay` + `duration`), mapped through
// an easing curve to a blend value that a subclass applies in TweenPlayIntervarl. Forward runs spend
// the delay first and go from curve(0) to curve(1); backward runs start at `length`, spend the delay
// first too, and go from curve(1) to curve(0). `PingPong` turns at the end and runs back.
//
// A tween of 0 seconds (or less) without delay ends within Play at its end value; with a delay it
// jumps to the end value once the delay is over. A tween without a curve blends linearly.
#pragma once

#include <cstddef>
#include <memory>

#include "animation/FrameAnimation.h"
#include "animation/TweenRunner.h"
#include "engine/anim/AnimationCurve.h"

namespace redoubt {

enum class TweenPlayType { Normal = 0, PingPong = 1 };

class TTweenAnimation : public FrameAnimation {
  REDOUBT_CLASS(TTweenAnimation, FrameAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    using Frames = FrameAnimation;
    d.template overloads<static_cast<void (Frames::*)()>(&Frames::Play), static_cast<void (Self::*)(float)>(&Self::Play)>("Play");
    d.template overloads<static_cast<void (Frames::*)()>(&Frames::Stop), static_cast<void (Frames::*)(float)>(&Frames::Stop)>("Stop");
    d.template method<&Self::OnEnable>("OnEnable");
    d.template method<&Self::OnDestroy>("OnDestroy");
    d.template property<&Self::animationCurve, &Self::SetAnimationCurve>("animationCurve");
    d.template field<&Self::delay>("delay");
    d.template field<&Self::duration>("duration");
    d.template field<&Self::tweenType>("tweenType");
    d.template field<&Self::startValue>("startValue");
  }

  // The tween's own curve (null: linear). Every tween starts with the default curve; until its
  // curve is first asked for or set, it evaluates one default shared by all tweens, so a thousand
  // playing tweens that keep the default read one curve rather than a thousand.
  const std::shared_ptr<engine::AnimationCurve>& animationCurve();
  void SetAnimationCurve(std::shared_ptr<engine::AnimationCurve> curve);
  float delay = 0;
  float duration = 1;
  TweenPlayType tweenType = TweenPlayType::Normal;
  float startValue = -1;   // ≥ 0: the clock position shown as soon as enabled
  bool mClock = true;      // running direction of this play
  bool isPingPong = false; // turned once in this play

  TTweenAnimation();
  ~TTweenAnimation() override;

  using FrameAnimation::Play;
  using FrameAnimation::Stop;
  void Play(float frame) override;
  void PlayIntervarl() final;
  void OnUpdate(float deltaTime) final { Advance(deltaTime); }
  // The first engine Update hands the tween over to its engine's TweenRunner, which steps it from
  // then on (see animation/TweenRunner.h).
  void Update() final;
  void OnEnable() override;
  void OnDestroy() override;

  virtual void TweenLoadFrame();
  // Applies the blend value (unclamped: curves may overshoot).
  virtual void TweenPlayIntervarl(float /*value*/) {}
  // A tween whose TweenPlayIntervarl only scales a transform from one scale to another says so
  // here, so the runner applies its steady frames without the call.
  virtual bool ScalesTransform(TweenScaleTarget& /*target*/) const { return false; }

  float Curve(float t) const { return evaluated_ ? evaluated_->Evaluate(t) : t; }

 private:
  friend class TweenRunner;
  // One frame: the clock and the tween in one call. The steady path (Between, Move, Show) is
  // inline (animation/TweenStep.h); the ends are not.
  inline void Step(const FrameSteps& frame);
  inline bool Between() const;
  // The curve position the tween shows now; false during the delay.
  inline bool Position(float& t) const;
  inline void Move(float deltaTime);
  inline void MoveClock(float deltaTime);
  void AdvanceAtEnds(float deltaTime);
  void Advance(float deltaTime);
  inline void Show();  // PlayIntervarl's work
  float Forward() const { return static_cast<float>(mClock); }  // the direction as 1 or 0
  std::shared_ptr<engine::AnimationCurve> curve_;
  const engine::AnimationCurve* evaluated_;  // curve_, or the shared default while usesDefault_
  bool usesDefault_ = true;
  TweenRunner* runner_ = nullptr;  // the runner that steps this tween, once handed over
  size_t runnerSlot_ = 0;
  // Ends the play showing the end value of the current direction.
  void Finish(float at);
};

}  // namespace redoubt
