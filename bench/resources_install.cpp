// Installing a verified hot update, against the tools a person would use for the same copy:
//   Install_Baseline        cp -r of a 200-file, 100 MiB update folder, then md5sum of the copies
//   Install_BaselineSynced  the same with a sync after the copy (what surviving a power cut takes)
//   Install_Installer       ContentInstaller::InstallNow of that folder: signature, listed files
//                           only, sizes and MD5s while copying, one flush, commit
//   Install_Frames          the same install started from the frame loop, frames stepping while it
//                           runs; the counter "longest_frame_ms" is the longest frame seen
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "resources/AppConfig.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/ContentInstaller.h"
#include "resources/ContentTools.h"
#include "startup/HostSetup.h"
#include "startup/SingtonMng.h"
#include "tests/testkit/TestKit.h"

namespace {
namespace fs = std::filesystem;
using namespace redoubt;

constexpr int kFiles = 200;
constexpr size_t kFileBytes = 512 << 10;

// An update folder of 200 bundles of 512 KiB and its signed manifest, and a data folder to install into.
struct Update {
  testkit::TempDir root;
  fs::path folder = root.path() / "update";
  fs::path data = root.path() / "data";
  uint64_t bytes = 0;

  Update() {
    testkit::UseDevSettings();
    InstallHost();
    RegisterResourceClasses();
    auto& info = engine::Application::info();
    info.persistentDataPath = data;
    info.streamingAssetsPath = root.path() / "package";
    std::mt19937 random(11);
    std::vector<uint32_t> words(kFileBytes / 4);
    for (int i = 0; i < kFiles; ++i) {
      const fs::path payload = root.path() / "src" / ("b" + std::to_string(i) + ".bytes");
      fs::create_directories(payload.parent_path());
      for (auto& w : words) w = static_cast<uint32_t>(random());
      std::ofstream(payload, std::ios::binary).write(reinterpret_cast<const char*>(words.data()), kFileBytes);
      std::string error;
      const fs::path bundle = BuildBundle({"b" + std::to_string(i), {payload}, {}}, folder, &error);
      if (bundle.empty()) throw std::runtime_error(error);
      bytes += fs::file_size(bundle);
    }
    ManifestSources m;
    m.bundleFolder = folder;
    m.version = "1.0.1";
    m.privateKeyPem = testkit::ReadFile(testkit::SourceDir() / "config/manifest-signing-key.DEVELOPMENT-ONLY.pem");
    std::string error;
    if (BuildManifest(m, folder, &error).empty()) throw std::runtime_error(error);
  }
  void ClearData() {
    fs::remove_all(data);
    fs::create_directories(data);
  }
};

Update& TheUpdate() {
  static Update update;
  return update;
}

void CopyAndHash(benchmark::State& state, bool synced) {
  Update& u = TheUpdate();
  const fs::path copy = u.root.path() / "copy";
  const std::string command = "cp -r '" + u.folder.string() + "' '" + copy.string() + "'" + (synced ? " && sync" : "") +
                              " && md5sum '" + copy.string() + "'/* > /dev/null";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(copy);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp or md5sum failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * u.bytes));
}

void Install_Baseline(benchmark::State& state) { CopyAndHash(state, false); }
void Install_BaselineSynced(benchmark::State& state) { CopyAndHash(state, true); }

void Install_Installer(benchmark::State& state) {
  Update& u = TheUpdate();
  for (auto _ : state) {
    state.PauseTiming();
    u.ClearData();
    state.ResumeTiming();
    std::string message;
    if (!ContentInstaller::InstallNow(u.folder.string(), "1.0.0", message)) state.SkipWithError(message.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * u.bytes));
}

void Install_Frames(benchmark::State& state) {
  Update& u = TheUpdate();
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    u.ClearData();
    engine::Engine engine(std::make_unique<engine::ManualClock>(1.0 / 60));
    engine.Step();
    state.ResumeTiming();
    bool done = false;
    ContentInstaller::Install(u.folder.string(), [&](bool ok, std::string message) {
      if (!ok) state.SkipWithError(message.c_str());
      done = true;
    });
    while (!done) {
      const auto start = std::chrono::steady_clock::now();
      engine.Step();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.PauseTiming();
    SingtonMng::Destroy();
    engine.Step();
    state.ResumeTiming();
  }
  state.counters["longest_frame_ms"] = longest;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * u.bytes));
}

}  // namespace

BENCHMARK(Install_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Install_BaselineSynced)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Install_Installer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Install_Frames)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
