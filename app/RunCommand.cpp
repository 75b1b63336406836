// `redoubt run`: starts the engine headless with the host's services and runs the frame loop.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "app/FrameLoop.h"
#include "app/HostOptions.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "startup/HostSetup.h"
#include "startup/OrvelDispatcher.h"
#include "startup/SingtonMng.h"
#include "startup/YieldHelper.h"

namespace app {
namespace {

struct RunOptions {
  HostOptions host;
  long frames = 180;
};

// The first scene's one object: reports the host's state once a second on a frame task.
class Heartbeat : public engine::Component {
  REDOUBT_CLASS(Heartbeat, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}
  int beats = 0;
  void Start() override {
    redoubt::YieldHelper::StartYield(Beat(this));
  }

 private:
  static engine::FrameTask Beat(Heartbeat* self) {
    for (;;) {
      co_await engine::WaitSeconds{1.0};
      ++self->beats;
      engine::Log::Info("heartbeat " + std::to_string(self->beats) + ": frame " +
                        std::to_string(engine::Time::frameCount()));
    }
  }
};

int Run(const RunOptions& options) {
  options.host.Apply();

  redoubt::InstallHost();
  engine::Engine engine;
  engine.scenes().Register(0, "Scenes/Boot", [] { engine::GameObject::Create("Main")->AddComponent<Heartbeat>(); });
  engine::Log::Info("redoubt: running " + std::to_string(options.frames) + " frames headless");
  FrameLoopLimits limits;
  limits.frames = options.frames;
  FrameLoopResult result = RunFrames(engine, limits);

  int scene = 0;
  for (auto* go : engine.AllObjects()) scene += go->transform()->parent() && go->transform()->parent()->gameObject()->name() == "SingtonMng";
  std::printf("redoubt run: %ld frames in %.2f s (%.1f frames/s)\n", result.frames, result.seconds,
              static_cast<double>(result.frames) / std::max(result.seconds, 1e-9));
  std::printf("  objects alive: %zu, scene services: %d, dispatcher: %s, frame tasks waiting: %zu\n",
              engine.objectCount(), scene, redoubt::OrvelDispatcher::Instance() ? "running" : "missing",
              engine.tasks().WaitingCount());
  return result.quitCode.value_or(0);
}

}  // namespace

namespace {
void AddRunCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<RunOptions>();
  CLI::App* cmd = app.add_subcommand("run", "Boot the first scene headless and run the frame loop");
  options->host.AddTo(*cmd);
  cmd->add_option("--frames", options->frames, "Frames to run")->check(CLI::PositiveNumber);
  cmd->callback([&run, options] { run = [options] { return Run(*options); }; });
}

}  // namespace

REDOUBT_COMMAND(10, AddRunCommand);

}  // namespace app
