// `redoubt run`: boots the game's first scene and runs the frame loop in real time until the game
// quits (its exit code), N frames have passed (0), the time-out (124) or the window is closed (0).
// Headless by default (nothing is drawn); with --window the frames are drawn in an SDL2 window whose
// mouse, touches, keys and size feed the engine. Silent by default; with --sound it plays through
// the speaker (SDL2).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "app/FontFolders.h"
#include "app/ContentWatch.h"
#include "app/FrameLoop.h"
#include "app/HostOptions.h"
#include "app/Settings.h"
#include "app/ScreenSize.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlWindow.h"
#include "startup/BootScene.h"

namespace app {
namespace {

struct RunOptions {
  HostOptions host;
  long frames = 0;
  double timeout = 0;
  bool window = false;
  ScreenSize size;
  bool sound = false;
  std::string watch;
};

int Run(RunOptions& options) {
  // A development run builds its package from the content sources (into --package, else a folder
  // of its own) and rebuilds it when they change.
  std::unique_ptr<ContentWatch> watch;
  if (!options.watch.empty()) {
    if (options.host.package.empty())
      options.host.package = (std::filesystem::temp_directory_path() / ("redoubt-watch-" + std::to_string(getpid()))).string();
    watch = std::make_unique<ContentWatch>(options.watch, options.host.package);
    try {
      LoadSettings(options.host.settings);  // the package builder reads them too
      watch->Build();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "redoubt run: %s\n", e.what());
      return 1;
    }
  }
  options.host.Apply();
  if (watch) engine::Application::info().fontFolders = MachineFontFolders();  // fonts a source does not carry
  if (options.sound) engine::SetDefaultAudioDevice([]() -> std::unique_ptr<engine::AudioDevice> {
      std::string error;
      if (auto speaker = engine::SdlAudioDevice::Open(&error)) return speaker;
      engine::Log::Warning(error + "; the game runs without sound");
      return std::make_unique<engine::NullAudioDevice>();
    });
  options.size.Apply();
  // The window and its renderer outlive the engine, so the engine's pictures free their GPU copies
  // while the context is still there.
  std::unique_ptr<engine::render::SdlWindow> window;
  std::unique_ptr<engine::render::Renderer> renderer;
  if (options.window) {
    try {
      window = std::make_unique<engine::render::SdlWindow>(engine::Application::productName(), options.size.width,
                                                           options.size.height);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "redoubt run: %s\n", e.what());
      return 1;
    }
    renderer = std::make_unique<engine::render::Renderer>(*window);
    engine::Log::Info("window on " + window->driver() + ": " + window->description());
  }
  redoubt::InstallGame();
  engine::Engine engine;
  redoubt::RegisterBootScene(engine);

  FrameLoopLimits limits;
  if (window) renderer->AttachTo(engine);
  limits.stop = [&] {
    if (watch) watch->Poll();
    return window && !window->PumpEvents(engine.input());
  };
  if (options.frames > 0) limits.frames = options.frames;
  if (options.timeout > 0) limits.seconds = options.timeout;
  FrameLoopResult result = RunFrames(engine, limits);
  engine.SendApplicationQuit();

  std::printf("redoubt run: %ld frames in %.2f s (%.1f frames/s), %s\n", result.frames, result.seconds,
              static_cast<double>(result.frames) / std::max(result.seconds, 1e-9),
              result.quitCode    ? ("the game quit with " + std::to_string(*result.quitCode)).c_str()
              : result.timedOut ? "timed out"
              : result.stopped  ? "the window was closed"
                                : "frame budget spent");
  if (result.quitCode) return *result.quitCode;
  return result.timedOut ? 124 : 0;
}

void AddRunCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<RunOptions>();
  CLI::App* cmd = app.add_subcommand("run", "Boot the game's first scene and run the frame loop (headless, or in a window)");
  options->host.AddTo(*cmd);
  cmd->add_option("--frames", options->frames, "Stop after this many frames (exit code 0)")->check(CLI::PositiveNumber);
  cmd->add_option("--timeout", options->timeout, "Stop after this many seconds (exit code 124)");
  cmd->add_flag("--window", options->window, "Draw the game in a desktop window (SDL2) that feeds its input");
  options->size.AddTo(*cmd, "Window size in pixels, WxH (default 720x1280)");
  cmd->add_option("--watch", options->watch, "Content source folder: build it, and rebuild and restart when it changes")
      ->check(CLI::ExistingDirectory);
  cmd->add_flag("--sound", options->sound, "Play the game's sound on this machine's speaker (SDL2)");
  cmd->callback([&run, options] { run = [options] { return Run(*options); }; });
}

}  // namespace

REDOUBT_COMMAND(10, AddRunCommand);

}  // namespace app
