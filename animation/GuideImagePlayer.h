// Reveals the objects of `playList` one after another: each step activates the next object (earlier
// ones stay active) and waits `delayTime` seconds of game time — or the step's own entry of `delays`,
// which then becomes the new `delayTime`. `PlayFinish` runs as the last object is shown.
#pragma once

#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Weak.h"

namespace redoubt {

class GuideImagePlayer : public engine::Component {
  REDOUBT_CLASS(GuideImagePlayer, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::playList>("playList");
    d.template field<&Self::delayTime>("delayTime");
    d.template field<&Self::delays>("delays");
    d.template field<&Self::AutoPlay>("AutoPlay");
    d.template field<&Self::PlayFinish>("PlayFinish");
    d.template method<&Self::Play>("Play");
    d.template method<&Self::PlayNext>("PlayNext");
  }

  std::vector<engine::Weak<engine::GameObject>> playList;
  float delayTime = 0;
  std::vector<float> delays;
  bool AutoPlay = false;
  std::function<void()> PlayFinish;

  void Play();
  void PlayNext();
  int index() const { return index_; }

  void OnEnable() override;

 private:
  engine::FrameTask Step(int index);
  int index_ = -1;
  engine::TaskHandle step_;
};

}  // namespace redoubt
