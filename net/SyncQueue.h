// A first-in first-out list whose every operation takes the list's own lock: producers on any thread,
// one consumer that takes the head (the engine's LockedQueue under the connection's name).
#pragma once

#include "engine/FrameQueue.h"

namespace redoubt {

template <class T>
using SyncQueue = engine::LockedQueue<T>;

}  // namespace redoubt
