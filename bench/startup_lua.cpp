// BeginLua to the first line of the launcher, with every exported class registered, against a bare
// Lua state running the same launcher source.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <lua.hpp>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Settings.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/CustomCryptograph.h"
#include "resources/ScriptPacking.h"
#include "startup/BootScene.h"
#include "startup/SLuaEntry.h"

namespace fs = std::filesystem;

namespace {

const char* kLauncher = "launched = true";

// The package folders on disk that the host benchmark runs against. The constructor writes both
// packed scripts before it points Application's paths at the folders; the destructor deletes the
// whole tree.
struct Package {
  fs::path root = fs::temp_directory_path() / "redoubt-bench-startup";
  Package() {
    engine::Settings::SetCurrent(engine::Settings::LoadFile(REDOUBT_SOURCE_DIR "/config/dev-settings.json"));
    // The folder name is fixed, so files left by an interrupted run are cleared first.
    fs::remove_all(root);
    fs::create_directories(root / "StreamingAssets");
    fs::create_directories(root / "Resources");
    fs::create_directories(root / "data");
    // Each script is packed with its own key: the macro file with MacroKey, the launcher with
    // ScriptKey.
    Write(root / "StreamingAssets/macro.bytes", redoubt::PackScriptBytes("RELEASE = false", redoubt::CustomCryptograph::MacroKey()));
    Write(root / "Resources/6c61756e63686572.bytes", redoubt::PackScriptBytes(kLauncher, redoubt::CustomCryptograph::ScriptKey()));
    auto& info = engine::Application::info();
    info.streamingAssetsPath = root / "StreamingAssets";
    info.resourcesPath = root / "Resources";
    info.persistentDataPath = root / "data";
  }
  ~Package() { fs::remove_all(root); }
  static void Write(const fs::path& file, const std::string& bytes) {
    // Binary mode keeps the packed bytes unchanged; the stream closes on return, so the file is
    // complete before anything reads it.
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }
};

void BeginLua_Baseline(benchmark::State& state) {
  for (auto _ : state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // 15 is the length of the chunk text without its terminating zero.
    luaL_loadbuffer(L, "RELEASE = false", 15, "tmp");
    lua_pcall(L, 0, 0, 0);
    luaL_loadbuffer(L, kLauncher, std::strlen(kLauncher), "launcher");
    lua_pcall(L, 0, 0, 0);
    // Only creating the state and running the two chunks is timed, not closing it.
    state.PauseTiming();
    lua_close(L);
    state.ResumeTiming();
  }
}

void BeginLua_Host(benchmark::State& state) {
  // Declared before the engine, so the folders outlive it: locals are destroyed in reverse order.
  Package package;
  redoubt::InstallGame();
  engine::Engine engine(std::make_unique<engine::ManualClock>());
  for (auto _ : state) {
    redoubt::SLuaEntry::instance()->BeginLua();
    // Teardown and the frame after it stay untimed, matching the baseline's untimed lua_close.
    state.PauseTiming();
    redoubt::SingtonMng::Destroy();
    engine.Step();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BeginLua_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BeginLua_Host)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
