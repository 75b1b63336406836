// `redoubt run`: boots the game's first scene headless and runs the frame loop in real time until
// the game quits (its exit code), N frames have passed (0) or the time-out (124).
#include <cstdio>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "app/FrameLoop.h"
#include "app/HostOptions.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "startup/BootScene.h"

namespace app {
namespace {

struct RunOptions {
  HostOptions host;
  long frames = 0;
  double timeout = 0;
};

int Run(const RunOptions& options) {
  options.host.Apply();
  redoubt::InstallGame();
  engine::Engine engine;
  redoubt::RegisterBootScene(engine);

  FrameLoopLimits limits;
  if (options.frames > 0) limits.frames = options.frames;
  if (options.timeout > 0) limits.seconds = options.timeout;
  FrameLoopResult result = RunFrames(engine, limits);
  engine.SendApplicationQuit();

  std::printf("redoubt run: %ld frames in %.2f s (%.1f frames/s), %s\n", result.frames, result.seconds,
              static_cast<double>(result.frames) / std::max(result.seconds, 1e-9),
              result.quitCode    ? ("the game quit with " + std::to_string(*result.quitCode)).c_str()
              : result.timedOut ? "timed out"
                                : "frame budget spent");
  if (result.quitCode) return *result.quitCode;
  return result.timedOut ? 124 : 0;
}

void AddRunCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<RunOptions>();
  CLI::App* cmd = app.add_subcommand("run", "Boot the game's first scene headless and run the frame loop");
  options->host.AddTo(*cmd);
  cmd->add_option("--frames", options->frames, "Stop after this many frames (exit code 0)")->check(CLI::PositiveNumber);
  cmd->add_option("--timeout", options->timeout, "Stop after this many seconds (exit code 124)");
  cmd->callback([&run, options] { run = [options] { return Run(*options); }; });
}

}  // namespace

REDOUBT_COMMAND(10, AddRunCommand);

}  // namespace app
