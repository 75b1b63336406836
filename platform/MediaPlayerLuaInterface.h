// Lets scripts play the in-scene video of an authored video player and hear when it ends.
#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/VideoPlayer.h"
#include "engine/Weak.h"

namespace redoubt {

class MediaPlayerLuaInterface : public engine::Component {
  REDOUBT_CLASS(MediaPlayerLuaInterface, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::ctrl>("ctrl");
    d.template method<&Self::Play>("Play");
  }

  engine::Weak<engine::VideoPlayer> ctrl;

  // Plays now if the video is ready, else as soon as it is; `finishCallBack` (optional) runs at its end.
  void Play(std::function<void()> finishCallBack);
};

}  // namespace redoubt
