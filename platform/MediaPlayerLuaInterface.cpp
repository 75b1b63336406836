/*
 * Starts a video from script and reports its end, waiting for preparation when needed.
 */
#include "platform/MediaPlayerLuaInterface.h"

#include <stdexcept>

namespace redoubt {

void MediaPlayerLuaInterface::Play(std::function<void()> finishCallBack) {
  engine::VideoPlayer* player = ctrl.get();
  if (!player) throw std::logic_error("MediaPlayerLuaInterface.Play: ctrl is not set on " + name());
  // Set before playback can start; a later call replaces it, so only the newest callback hears the
  // end.
  player->loopPointReached = [finishCallBack](engine::VideoPlayer*) {
    if (finishCallBack) finishCallBack();
  };
  if (player->isPrepared()) {
    player->Play();
  } else {
    player->prepareCompleted = [](engine::VideoPlayer* source) { source->Play(); };
  }
}

}  // namespace redoubt
