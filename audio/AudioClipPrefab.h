// A list of clips authored on an object; AudioManager::AddClips registers them by their names.
#pragma once

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"

namespace redoubt {

class AudioClipPrefab : public engine::Component {
  REDOUBT_HOST_CLASS(AudioClipPrefab, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::audioClips>("audioClips");
  }

  std::vector<std::shared_ptr<engine::AudioClip>> audioClips;
};

}  // namespace redoubt
