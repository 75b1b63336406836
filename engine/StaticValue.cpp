/*
 * Holds a single atomic listener pointer: setting another replaces it, and an announcement without
 * one does nothing.
 */
#include "engine/StaticValue.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<StaticChangeListener> listener{nullptr};
}

void SetStaticChangeListener(StaticChangeListener l) { listener.store(l); }

void AnnounceStaticChange() {
  if (StaticChangeListener l = listener.load()) l();
}

}  // namespace engine
