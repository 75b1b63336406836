// A ripple at every press of the primary mouse button: a pooled copy of `follow` shown at the
// pointer, in the enclosing canvas's space, for half a second.
//
// Each ripple's return is a task of the frame-task host, not of this component, so a ripple goes
// back to the pool on time even when the component is disabled meanwhile (and is only hidden when
// the component is gone). The half second is real time: ripples also fade in a paused game.
#pragma once

#include "engine/Component.h"
#include "engine/Weak.h"
#include "engine/ui/Canvas.h"
#include "startup/EasyObjectPool.h"

namespace redoubt {

class MouseEffect : public engine::Component {
  REDOUBT_HOST_CLASS(MouseEffect, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::follow>("follow");
  }
  static constexpr double kLifetime = 0.5;

  engine::Weak<engine::GameObject> follow;

  MouseEffect();
  void Update() override;
  void OnDestroy() override { pool_.Clear(); }
  const EasyObjectPool<engine::Weak<engine::GameObject>>& pool() const { return pool_; }

 private:
  engine::Canvas* canvas();
  engine::GameObject* Take();
  engine::Weak<engine::Canvas> canvas_;
  EasyObjectPool<engine::Weak<engine::GameObject>> pool_;
};

}  // namespace redoubt
