/*
 * Steps the engine, then tests the reasons to end in a fixed order: quit request, `stop`, frame
 * budget, time. The first that holds decides the result, and a spent frame budget sets no flag. At
 * least one frame runs whatever the limits are.
 */
#include "app/FrameLoop.h"

#include <chrono>
#include <thread>

#include "engine/Application.h"

namespace app {

FrameLoopResult RunFrames(engine::Engine& engine, const FrameLoopLimits& limits) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto frameTime = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / limits.frameRate));
  auto next = start;
  FrameLoopResult result;
  for (;;) {
    engine.Step();
    ++result.frames;
    result.seconds = std::chrono::duration<double>(clock::now() - start).count();
    if (auto code = engine::Application::quitRequested()) {
      result.quitCode = code;
      break;
    }
    if (limits.stop && limits.stop()) {
      result.stopped = true;
      break;
    }
    if (limits.frames && result.frames >= *limits.frames) break;
    if (limits.seconds && result.seconds >= *limits.seconds) {
      result.timedOut = true;
      break;
    }
    // Deadlines count from the start, not from the end of the frame, so small delays do not add
    // up; at 60 frames a second they lie about 16.7 ms apart.
    next += frameTime;
    std::this_thread::sleep_until(next);
  }
  return result;
}

}  // namespace app
