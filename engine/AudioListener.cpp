/*
 * Keeps one process-wide flag, atomic so that threads need no lock.
 */
#include "engine/AudioListener.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<bool> paused{false};
}

bool AudioListener::pause() { return paused.load(); }
void AudioListener::SetPause(bool value) { paused.store(value); }

}  // namespace engine
