// Runs an engine's frames in real time until the game quits, a frame budget or a time-out is spent.
#pragma once

#include <functional>
#include <optional>

#include "engine/Engine.h"

namespace app {

struct FrameLoopLimits {
  std::optional<long> frames;     // stop after this many frames (exit code 0)
  std::optional<double> seconds;  // stop after this much real time
  double frameRate = 60;
  std::function<bool()> stop;     // checked after every frame
};

struct FrameLoopResult {
  long frames = 0;
  double seconds = 0;
  std::optional<int> quitCode;  // set when the game asked to quit
  bool timedOut = false;
  bool stopped = false;  // `stop` said so
};

FrameLoopResult RunFrames(engine::Engine& engine, const FrameLoopLimits& limits);

}  // namespace app
