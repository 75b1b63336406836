// The engine's global audio pause: while set, every audio source is silent and holds its place.
// Safe from any thread (platform callbacks may ask for it).
#pragma once

namespace engine {

class AudioListener {
 public:
  static bool pause();
  static void SetPause(bool paused);
};

}  // namespace engine
