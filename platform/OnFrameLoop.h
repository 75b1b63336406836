// How a wrapper hears a service that reports from its own threads: the handler only posts to the
// frame loop, and the posted call reaches the wrapper only if it still exists there. `self` is the
// wrapper's own handle, made and dropped on the frame loop; the service's threads copy only the weak
// reference.
#pragma once

#include <memory>

#include "startup/OrvelDispatcher.h"

namespace redoubt {

template <class W, class F>
auto OnFrameLoop(std::weak_ptr<W*> self, F handle) {
  return [self, handle](const auto&... args) {
    OrvelDispatcher::PostTask([self, handle, ... values = args] {
      if (auto wrapper = self.lock()) handle(**wrapper, values...);
    });
  };
}

}  // namespace redoubt
