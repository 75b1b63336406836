// The audio manager's classes.
#include "audio/AudioClipPrefab.h"
#include "audio/AudioManager.h"
#include "audio/AudioVolumeController.h"
#include "bind/ClassList.h"
#include "startup/HostClasses.h"

namespace redoubt {

// The list is built at the first call and kept until the program ends, so callers may hold on to
// the reference.
const engine::ClassList& AudioClasses() {
  static const engine::ClassList list = bind::ClassListOf<AudioManager, AudioVolumeController, AudioClipPrefab>("audio");
  return list;
}

}  // namespace redoubt
