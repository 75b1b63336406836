// The scene's multipliers for music and effects, authored on a scene object and handed to the audio
// manager (its `avController`).
#pragma once

#include "engine/Component.h"

namespace redoubt {

class AudioVolumeController : public engine::Component {
  REDOUBT_CLASS(AudioVolumeController, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::effectVolume>("effectVolume");
    d.template field<&Self::musicVolume>("musicVolume");
  }

  float effectVolume = 1;
  float musicVolume = 1;
};

}  // namespace redoubt
