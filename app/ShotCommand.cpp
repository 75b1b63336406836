// `redoubt shot OUT.png`: renders headless (EGL, no display) and writes the screen as a PNG: the
// frame after N frames of a package's run, or an object template on its own under a camera. Game
// time advances a fixed 1/60 s per frame, so animations land on the same frame every time; the
// frames are also paced at 60 a second of real time, as a run's are, so that the work the game
// waits for in the background (file loads, requests) has had the time it would have in a run.
//
// A template's assets ({"asset": name}) are built-in resources: those of --package when given,
// else those of the resources folder the template lies in (the nearest folder above it named
// "Resources" or "resources", as in a package or a content source), else the template's own folder.
// Without a package, the font files those name and lack come from the machine's font folders, as
// the demo's package build copies them in.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/Commands.h"
#include "app/FontFolders.h"
#include "app/HostOptions.h"
#include "app/ScreenSize.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ObjectTemplate.h"
#include "engine/Resources.h"
#include "engine/render/GlContext.h"
#include "engine/render/Renderer.h"
#include "resources/FileUtils.h"
#include "startup/BootScene.h"

namespace app {
namespace {

struct ShotOptions {
  HostOptions host;
  ScreenSize size;
  std::string out;
  std::string templateFile;
  long frames = 0;
};

// Where a template's assets are when no package is given.
std::filesystem::path ResourcesOf(const std::string& templateFile) {
  std::filesystem::path file = std::filesystem::absolute(templateFile);
  for (std::filesystem::path folder = file.parent_path(); !folder.empty() && folder != folder.root_path();
       folder = folder.parent_path())
    if (folder.filename() == "Resources" || folder.filename() == "resources") return folder;
  return file.parent_path();
}

// The template's tree under a root of its own, seen by a "Main Camera".
bool StageTemplate(const std::string& file) {
  std::string text;
  try {
    text = redoubt::ReadWholeFile(file);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "redoubt shot: %s\n", e.what());
    return false;
  }
  std::string error;
  auto lookup = [](std::string_view name, const engine::ClassInfo& type) { return engine::Resources::Load(name, type); };
  auto parsed = engine::ObjectTemplate::Parse(text, std::filesystem::path(file).stem().string(), lookup, &error);
  if (!parsed) {
    std::fprintf(stderr, "redoubt shot: %s: %s\n", file.c_str(), error.c_str());
    return false;
  }
  engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
  return parsed->Instantiate() != nullptr;
}

int Shot(ShotOptions& options) {
  options.size.Apply();
  options.host.Apply();
  if (!options.templateFile.empty() && options.host.package.empty()) {
    engine::Application::info().resourcesPath = ResourcesOf(options.templateFile);
    engine::Application::info().fontFolders = MachineFontFolders();
  }
  engine::Screen::SetSize(options.size.width, options.size.height);
  std::unique_ptr<engine::render::HeadlessContext> context;
  try {
    context = std::make_unique<engine::render::HeadlessContext>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "redoubt shot: %s\n", e.what());
    return 1;
  }
  engine::render::Renderer renderer(*context);
  long frames = options.frames > 0 ? options.frames : 1;
  {
    engine::Engine engine(std::make_unique<engine::ManualClock>(1.0 / 60));
    renderer.AttachTo(engine);
    redoubt::InstallGame();
    if (!options.templateFile.empty()) {
      engine.Step();  // the first frame starts the engine; the template comes into a running one
      if (!StageTemplate(options.templateFile)) return 1;
    } else {
      redoubt::RegisterBootScene(engine);
    }
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::duration<double> frameTime(1.0 / 60);
    for (long i = 0; i < frames && !engine::Application::quitRequested(); ++i) {
      engine.Step();
      std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(frameTime * (i + 1)));
    }
    engine.SendApplicationQuit();

    auto picture = engine::Texture2D::Create(1, 1);
    if (!renderer.ReadScreen(*picture)) {
      std::fprintf(stderr, "redoubt shot: the screen could not be read\n");
      return 1;
    }
    engine::Bytes png = picture->EncodeToPNG();
    try {
      redoubt::WriteWholeFile(options.out, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "redoubt shot: %s\n", e.what());
      return 1;
    }
    std::printf("redoubt shot: %s (%dx%d) after %ld frames on %s\n", options.out.c_str(), picture->width(),
                picture->height(), frames, context->description().c_str());
  }
  return 0;
}

void AddShotCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<ShotOptions>();
  CLI::App* cmd = app.add_subcommand("shot", "Render headless and write the screen as a PNG");
  cmd->add_option("OUT", options->out, "The PNG file to write")->required();
  options->host.AddTo(*cmd);
  auto* frames = cmd->add_option("--frames", options->frames, "Frames of the package's run before the shot (default 1)")
                     ->check(CLI::PositiveNumber);
  cmd->add_option("--template", options->templateFile,
                  "An object template file to show instead of the package's run (its assets: the package's "
                  "resources, else the resources folder it lies in, and fonts it lacks from the machine's)")
      ->excludes(frames);
  options->size.AddTo(*cmd, "Screen size in pixels, WxH (default 720x1280)");
  cmd->callback([&run, options] { run = [options] { return Shot(*options); }; });
}

}  // namespace

REDOUBT_COMMAND(12, AddShotCommand);

}  // namespace app
