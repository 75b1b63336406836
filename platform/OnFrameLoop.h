// How a wrapper hears a service that reports from its own threads: the handler only posts to the
// frame loop, and the posted call reaches the wrapper only if it is still the live one there. The
// service's threads carry nothing but the wrapper's number (never reused), so a report costs them
// no shared reference count; the frame loop maps the number back through the engine's slot.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/Engine.h"
#include "startup/OrvelDispatcher.h"

namespace redoubt {

template <class W>
struct LiveWrapper {
  W* wrapper = nullptr;
  uint64_t number = 0;

  // Frame loop: makes `w` the live wrapper of its kind and returns its number.
  static uint64_t Bind(W* w) {
    static std::atomic<uint64_t> numbers{0};
    auto& live = engine::PerEngine<LiveWrapper>();
    live.wrapper = w;
    live.number = ++numbers;
    return live.number;
  }
  static void Unbind(W* w) {
    auto& live = engine::PerEngine<LiveWrapper>();
    if (live.wrapper == w) live = {};
  }
  static W* Find(uint64_t number) {
    auto& live = engine::PerEngine<LiveWrapper>();
    return live.number == number ? live.wrapper : nullptr;
  }
};

// A handler for any thread: posts `handle(wrapper, copies of the arguments)` to the frame loop.
template <class W, class F>
auto OnFrameLoop(uint64_t wrapperNumber, F handle) {
  return [wrapperNumber, handle](const auto&... args) {
    OrvelDispatcher::PostTask([wrapperNumber, handle, ... values = args] {
      if (W* wrapper = LiveWrapper<W>::Find(wrapperNumber)) handle(*wrapper, values...);
    });
  };
}

}  // namespace redoubt
