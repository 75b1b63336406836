// The GM lock's text field: what one keystroke costs against a whole headless frame with the lock
// drawn. A text shorter than the password is only kept; a text of its length runs the salted hash.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Settings.h"
#include "resources/MiniSQL.h"
#include "startup/GMPasswordCheck.h"

namespace fs = std::filesystem;

namespace {

struct LockScene {
  fs::path data = fs::temp_directory_path() / "redoubt-bench-gmlock";
  engine::Engine engine{std::make_unique<engine::ManualClock>()};
  redoubt::GMPasswordCheck* lock = nullptr;
  LockScene() {
    engine::Settings::SetCurrent(engine::Settings::LoadFile(REDOUBT_SOURCE_DIR "/config/dev-settings.json"));
    fs::remove_all(data);
    fs::create_directories(data);
    engine::Application::info().persistentDataPath = data;
    engine::Application::info().platform = "android";
    redoubt::MiniSQL::ResetForDataFolderChange();
    engine::Screen::SetSize(1280, 720);
    lock = redoubt::GMPasswordCheck::instance();
    lock->CheckPassword([] {});
    engine.Step();
  }
  ~LockScene() { fs::remove_all(data); }
};

void GMLockKeystroke_Baseline(benchmark::State& state) {
  LockScene scene;
  for (auto _ : state) scene.engine.Step();
}

void GMLockKeystroke_ShorterText(benchmark::State& state) {
  LockScene scene;
  for (auto _ : state) scene.lock->SetInputText("2718281");
}

void GMLockKeystroke_FullLength(benchmark::State& state) {
  LockScene scene;
  for (auto _ : state) scene.lock->SetInputText("12345678");
}

}  // namespace

BENCHMARK(GMLockKeystroke_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(GMLockKeystroke_ShorterText)->Unit(benchmark::kMicrosecond);
BENCHMARK(GMLockKeystroke_FullLength)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
