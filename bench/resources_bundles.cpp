// The bundle cache, the loader's shared records and folder verification, each against a baseline:
//   BundleLoad      200 bundles (2–3 dependencies each, 50–500 KiB) through AssetBundleManager to
//                   completion, against reading the same files whole with as many threads as the
//                   engine's worker pool has (and, to show the cache's own share, against the
//                   engine's asynchronous opens of the same files without the cache).
//   DeliveredAsset  Loader::LoadAsset of an asset already delivered, against the floor of that path:
//                   one hash-map lookup and one callback call.
//   VerifyFolder    AppConfig::VerifyAssets on a 100 MiB folder, against md5sum of the same files.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <unordered_map>

#include "engine/Application.h"
#include "engine/AssetBundle.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/WorkerPool.h"
#include "resources/AppConfig.h"
#include "resources/AssetBundleManager.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/ContentTools.h"
#include "resources/Loader.h"
#include "resources/QuobeALG.h"
#include "startup/HostSetup.h"
#include "startup/SingtonMng.h"
#include "tests/testkit/TestKit.h"

namespace {
namespace fs = std::filesystem;
using namespace redoubt;

void WriteRandom(const fs::path& file, size_t size, uint32_t seed) {
  fs::create_directories(file.parent_path());
  std::mt19937 random(seed);
  std::vector<uint32_t> words((size + 3) / 4);
  for (auto& w : words) w = static_cast<uint32_t>(random());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(size));
}

// A package of `count` bundles of random payloads, the i-th depending on 2 or 3 earlier ones (the
// first three depend on none), with its signed manifest.
struct Package {
  testkit::TempDir root;
  fs::path folder;
  std::vector<std::string> names;  // logical file names, "b17.ab"
  std::vector<fs::path> files;
  uint64_t bytes = 0;

  Package(int count, size_t minSize, size_t maxSize) {
    testkit::UseDevSettings();
    InstallHost();
    RegisterResourceClasses();
    auto& info = engine::Application::info();
    info.persistentDataPath = root.path() / "data";
    info.streamingAssetsPath = root.path() / "package";
    folder = AssetBundlePathDefine::projectExportPath();
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
      const std::string name = "b" + std::to_string(i);
      const size_t size = minSize + random() % (maxSize - minSize + 1);
      const fs::path payload = root.path() / "src" / (name + ".bytes");
      WriteRandom(payload, size, static_cast<uint32_t>(i));
      BundleSources s{name, {payload}, {}};
      if (i >= 3)
        for (int d = 0, n = 2 + static_cast<int>(random() % 2); d < n; ++d)
          s.dependencies.push_back("b" + std::to_string(random() % static_cast<unsigned>(i)));
      std::string error;
      files.push_back(BuildBundle(s, folder, &error));
      if (files.back().empty()) throw std::runtime_error(error);
      bytes += fs::file_size(files.back());
      names.push_back(name + ".ab");
    }
    ManifestSources m;
    m.bundleFolder = folder;
    m.version = "1.0.0";
    m.privateKeyPem = testkit::ReadFile(testkit::SourceDir() / "config/manifest-signing-key.DEVELOPMENT-ONLY.pem");
    std::string error;
    if (BuildManifest(m, folder, &error).empty()) throw std::runtime_error(error);
    if (!AppConfig::Init()) throw std::runtime_error("the manifest does not load");
  }
};

Package& Bundles() {
  static Package package(200, 50 << 10, 500 << 10);
  return package;
}

void BundleLoad_Baseline(benchmark::State& state) {
  Package& p = Bundles();
  const unsigned threads = engine::WorkerPool::Shared().threadCount();
  for (auto _ : state) {
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> read{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
      workers.emplace_back([&] {
        for (size_t i; (i = next++) < p.files.size();) {
          std::ifstream in(p.files[i], std::ios::binary);
          std::vector<char> bytes(fs::file_size(p.files[i]));
          in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
          read += static_cast<uint64_t>(in.gcount());
        }
      });
    for (auto& w : workers) w.join();
    benchmark::DoNotOptimize(read.load());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes));
  state.counters["threads"] = threads;
}

// The engine's own asynchronous opens of the same files, without the cache: what the cache's
// bookkeeping, dependency handling and cap add comes on top of this. An open reads and checks a
// bundle's header and table; each asset's bytes are read and checked when the asset is asked for.
void BundleLoad_EngineOpens(benchmark::State& state) {
  Package& p = Bundles();
  engine::Engine engine(std::make_unique<engine::ManualClock>(1.0 / 60));
  for (auto _ : state) {
    std::vector<std::shared_ptr<engine::AssetBundleCreateRequest>> requests;
    for (const auto& f : p.files) requests.push_back(engine::AssetBundle::LoadFromFileAsync(f));
    for (auto& r : requests)
      while (!r->isDone()) engine.Step();
    state.PauseTiming();
    for (auto& r : requests)
      if (!r->assetBundle()) std::abort();
      else r->assetBundle()->Unload(true);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes));
}

// With the default cap of 15 files at once, and without a cap (what the cap's rhythm costs).
void RunManager(benchmark::State& state, int32_t cap) {
  Package& p = Bundles();
  engine::Engine engine(std::make_unique<engine::ManualClock>(1.0 / 60));
  auto* manager = AssetBundleManager::instance();
  manager->maxLoaderNum = cap;
  long frames = 0;
  for (auto _ : state) {
    size_t done = 0;
    for (const auto& name : p.names) manager->LoadAB(name, [&](auto) { ++done; }, [] { std::abort(); });
    while (done < p.names.size()) {
      engine.Step();
      ++frames;
    }
    state.PauseTiming();
    for (const auto& name : p.names) manager->UnLoadAB(AssetBundleManager::GetHexABName(name));
    while (!manager->abMap.empty()) engine.Step();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes));
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
void BundleLoad_Manager(benchmark::State& state) { RunManager(state, 15); }
void BundleLoad_ManagerUncapped(benchmark::State& state) { RunManager(state, 200); }

void DeliveredAsset_Baseline(benchmark::State& state) {
  std::unordered_map<std::string, std::shared_ptr<AssetCache>> map;
  auto record = std::make_shared<AssetCache>();
  record->asset = std::make_shared<engine::Object>("b7");
  map["b7"] = record;
  const std::string name = "b7";
  int delivered = 0;
  const Loader::AssetCallback comp = [&](std::shared_ptr<engine::Object>) { ++delivered; };
  for (auto _ : state) {
    auto it = map.find(name);
    ++it->second->refCount;
    Loader::AssetCallback copy = comp;
    copy(it->second->asset);
  }
  benchmark::DoNotOptimize(delivered);
}

void DeliveredAsset_LoadAsset(benchmark::State& state) {
  Bundles();
  engine::Engine engine(std::make_unique<engine::ManualClock>(1.0 / 60));
  const std::string name = "b7";  // a text asset in bundle b7
  bool ready = false;
  Loader::LoadAny(name, [&](auto) { ready = true; }, [] { std::abort(); });
  while (!ready) engine.Step();
  int delivered = 0;
  const Loader::AssetCallback comp = [&](std::shared_ptr<engine::Object>) { ++delivered; };
  for (auto _ : state) Loader::LoadAsset(name, comp, nullptr, nullptr);
  benchmark::DoNotOptimize(delivered);
  Loader::instance()->assetMap.at(name)->refCount = 1;
}

// 40 bundles of 2.5 MiB and their manifest.
Package& BigFolder() {
  static Package package(40, 2560 << 10, 2560 << 10);
  return package;
}

void VerifyFolder_Baseline(benchmark::State& state) {
  Package& p = BigFolder();
  std::string command = "md5sum";
  for (const auto& f : p.files) command += " '" + f.string() + "'";
  command += " > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("md5sum failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes));
}

void VerifyFolder_VerifyAssets(benchmark::State& state) {
  Package& p = BigFolder();
  for (auto _ : state)
    if (!AppConfig::VerifyAssets(p.folder.string())) state.SkipWithError("the folder does not verify");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes));
}

}  // namespace

BENCHMARK(BundleLoad_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BundleLoad_EngineOpens)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BundleLoad_Manager)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BundleLoad_ManagerUncapped)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DeliveredAsset_Baseline);
BENCHMARK(DeliveredAsset_LoadAsset);
BENCHMARK(VerifyFolder_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VerifyFolder_VerifyAssets)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
