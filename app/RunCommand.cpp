// `redoubt run`: starts the engine headless with the host's services and runs the frame loop.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "app/FrameLoop.h"
#include "app/Settings.h"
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
  std::string package;
  std::string data;
  std::string settings;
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
  LoadSettings(options.settings);
  auto& info = engine::Application::info();
  info.persistentDataPath = options.data.empty() ? std::filesystem::temp_directory_path() / "redoubt-data"
                                                : std::filesystem::path(options.data);
  if (!options.package.empty()) {
    info.streamingAssetsPath = std::filesystem::path(options.package) / "StreamingAssets";
    info.resourcesPath = std::filesystem::path(options.package) / "Resources";
  }
  std::filesystem::create_directories(info.persistentDataPath);

  redoubt::InstallHost();
  engine::Engine engine;
  engine.scenes().Register(0, "Scenes/Boot", [] { engine::GameObject::Create("Main")->AddComponent<Heartbeat>(); });
  engine::Log::Info("redoubt: running " + std::to_string(options.frames) + " frames headless");
  FrameLoopResult result = RunFrames(engine, {.frames = options.frames, .seconds = {}, .frameRate = 60});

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
  cmd->add_option("--package", options->package, "Installed package folder");
  cmd->add_option("--data", options->data, "Persistent data folder");
  cmd->add_option("--settings", options->settings, "Settings file (default: the development settings)");
  cmd->add_option("--frames", options->frames, "Frames to run")->check(CLI::PositiveNumber);
  cmd->callback([&run, options] { run = [options] { return Run(*options); }; });
}

}  // namespace

REDOUBT_COMMAND(10, AddRunCommand);

}  // namespace app
