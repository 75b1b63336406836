// Small effects: a group of tweens played together, a shake around a resting position, and the relay
// of an authored clip's end to scripts.
#pragma once

#include <functional>
#include <vector>

#include "animation/TTweenAnimation.h"
#include "engine/Weak.h"

namespace redoubt {

// Plays its tweens together, forward (Play) or backward from their ends (Revert).
class AnimGroup : public engine::Component {
  REDOUBT_CLASS(AnimGroup, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::Play>("Play");
    d.template method<&Self::Revert>("Revert");
    d.template method<&Self::Stop>("Stop");
    d.template method<&Self::SetDelay>("SetDelay");
    d.template method<&Self::SetDuration>("SetDuration");
    d.template field<&Self::anims>("anims");
  }

  std::vector<engine::Weak<TTweenAnimation>> anims;

  void Play();
  void Revert();
  void Stop(float fframe);
  void SetDelay(float delay);
  void SetDuration(float duration);

 private:
  template <class F>
  void Each(F&& f) {
    for (auto& a : anims)
      if (a) f(*a);
  }
};

// Jumps its object around the remembered resting position every `shakeRate` seconds of unscaled time,
// by `shakeRange` in a random direction; `lookX` / `lookY` freeze an axis. Counts unscaled time but
// obeys the global animation pause; Stop puts the object back exactly.
class ShakeAnimation : public TrunkAnimation {
  REDOUBT_CLASS(ShakeAnimation, TrunkAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<static_cast<void (Self::*)()>(&Self::Play)>("Play");
    d.template method<static_cast<void (Self::*)()>(&Self::Stop)>("Stop");
    d.template field<&Self::shakeRange>("shakeRange");
    d.template field<&Self::shakeRate>("shakeRate");
    d.template field<&Self::lookX>("lookX");
    d.template field<&Self::lookY>("lookY");
  }

  float shakeRange = 0;
  float shakeRate = 0;
  bool lookX = false, lookY = false;
  float t = 0;
  bool isCache = false;
  engine::Vector3 cachePos;

  void Play() override;
  void Stop() override;
  void OnUpdate(float deltaTime) override;
};

// Relays the end of an authored animation clip (or a script's call) to `finishedCallBack`.
class OrvelAnimation : public engine::Component {
  REDOUBT_CLASS(OrvelAnimation, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::FinishCallback>("FinishCallback");
    d.template property<nullptr, &Self::SetFinishedCallBack>("finishedCallBack");
  }

  std::function<void(OrvelAnimation*)> finishedCallBack;

  void FinishCallback();
  void SetFinishedCallBack(std::function<void(OrvelAnimation*)> cb) { finishedCallBack = std::move(cb); }
};

}  // namespace redoubt
