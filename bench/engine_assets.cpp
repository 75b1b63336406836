// The engine's asset paths against the plain work they cannot avoid, in the same run:
//
//   BundleOpen    LoadFromMemory of a 256 KiB bundle (header and table checked), and Verify (every
//                 checksum)                                                    vs copying the bytes
//   AssetRead     a PNG asset decoded from an open bundle                     vs libpng decoding the
//                 same PNG bytes through the simplified API
//   Instantiate   a 31-object template with a component of authored values, and a copy of a live
//                 tree of it                                                   vs building the same
//                 tree by hand (GameObject::Create, AddComponent, field writes)
//   BundleFiles   200 bundle files of 256 KiB opened with LoadFromFileAsync, then also with their
//                 asset read with LoadAssetAsync                               vs reading the same
//                 files whole into memory with as many threads as the worker pool
#include <benchmark/benchmark.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "engine/ClassList.h"
#include "engine/AssetBundle.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ObjectTemplate.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"
#include "engine/WorkerPool.h"

namespace fs = std::filesystem;

namespace {

// Sets each engine asset path beside a baseline that does the underlying work directly, on inputs
// generated here. Noise and Picture make the payloads, BundleImage wraps noise in a bundle, and
// TemplateJson describes the tree that Instantiate_Baseline builds by hand, with this component on
// every item. The bundles on disk belong to one shared Files object, made on first use. The item
// count, names and label values are written both in TemplateJson and in the baseline, and have to
// stay equal for the comparison to hold.
class BenchLabel : public engine::Component {
  REDOUBT_CLASS(BenchLabel, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    // These names are the keys of the values object in TemplateJson, so renaming one means
    // changing it there too.
    d.template field<&Self::text>("text");
    d.template field<&Self::size>("size");
    d.template field<&Self::color>("color");
    d.template field<&Self::offsets>("offsets");
  }
  std::string text;
  int size = 0;
  engine::Color color;
  std::vector<engine::Vector2> offsets;
};

// The same seed gives the same bytes on every run, and a different seed gives each bundle file its
// own content.
engine::Bytes Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  engine::Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

engine::Bytes Picture() {
  engine::Texture2D t(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) t.SetPixel32(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255});
  return t.EncodeToPNG();
}

engine::Bytes BundleImage(const std::string& name, uint32_t seed) {
  engine::BundleWriter w(name);
  // The payload is 256 << 10 = 262144 bytes. BundleFiles asks for this asset by the name "data".
  w.Add("data", engine::AssetKind::Text, Noise(256 << 10, seed));  // noise: stored, not deflated
  return w.Build();
}

void BundleOpen_Baseline(benchmark::State& state) {
  engine::Bytes image = BundleImage("open.ab", 1);
  for (auto _ : state) {
    engine::Bytes copy = image;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

void BundleOpen_Verify(benchmark::State& state) {
  engine::Bytes image = BundleImage("open.ab", 1);
  for (auto _ : state) benchmark::DoNotOptimize(engine::bundle_format::Verify(image, nullptr));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

void BundleOpen_Engine(benchmark::State& state) {
  engine::Bytes image = BundleImage("open.ab", 1);
  for (auto _ : state) {
    auto bundle = engine::AssetBundle::LoadFromMemory(image);
    benchmark::DoNotOptimize(bundle.get());
    // Unloading inside the loop keeps opened bundles from piling up over the iterations, and its
    // cost is part of the figure.
    bundle->Unload(false);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

void AssetRead_Baseline(benchmark::State& state) {
  engine::Bytes png = Picture();
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    png_image image;
    // libpng's simplified API needs the structure zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, png.data(), png.size());
    // The format is set after the header is read, which fills in the file's own, and before the
    // size is computed from it. At 4 bytes a pixel the picture needs 256 * 256 * 4 = 262144 bytes.
    image.format = PNG_FORMAT_RGBA;
    // Only the first iteration allocates; later ones find the vector at the right size already.
    pixels.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void AssetRead_Bundle(benchmark::State& state) {
  engine::BundleWriter w("read.ab");
  w.Add("picture", engine::AssetKind::Texture, Picture());
  auto bundle = engine::AssetBundle::LoadFromMemory(w.Build());
  for (auto _ : state) {
    auto texture = bundle->LoadAsset<engine::Texture2D>("picture");  // dropped: decoded afresh each time
    benchmark::DoNotOptimize(texture.get());
  }
  bundle->Unload(true);
}

// Builds one root with 30 children, 31 objects in all, each child placed 40 units after the last,
// so Item2 gets the position [0,80].
std::string TemplateJson() {
  std::string children;
  for (int i = 0; i < 30; ++i) {
    // The comma goes before every item except the first, since JSON allows none after the last.
    if (i) children += ",";
    // The raw strings break off in the middle of JSON values: the first stops after Item so that
    // the number can follow, and the next begins with the closing quote of the name.
    children += R"({"name":"Item)" + std::to_string(i) +
                R"(","rect":true,"transform":{"sizeDelta":[100,40],"anchoredPosition":[0,)" + std::to_string(i * 40) +
                R"(]},"components":[{"class":"BenchLabel","values":{"text":"item","size":24,"color":[1,1,1,1],"offsets":[[1,2],[3,4]]}}]})";
  }
  return R"({"format":"redoubt-template","version":1,"root":{"name":"List","rect":true,"children":[)" + children + "]}}";
}

void Instantiate_Baseline(benchmark::State& state) {
  engine::Engine engine(std::make_unique<engine::ManualClock>());
  for (auto _ : state) {
    engine::GameObject* root = engine::GameObject::Create("List", true);
    // The root is inactive while the children are added and is switched on once at the end, so the
    // tree is activated as a whole rather than item by item.
    root->SetActive(false);
    for (int i = 0; i < 30; ++i) {
      engine::GameObject* item = engine::GameObject::Create("Item" + std::to_string(i), true);
      item->transform()->SetParent(root->transform(), false);
      auto* label = item->AddComponent<BenchLabel>();
      label->text = "item";
      label->size = 24;
      label->color = {1, 1, 1, 1};
      label->offsets = {{1, 2}, {3, 4}};
    }
    root->SetActive(true);
    // Destroyed within the iteration, as the other two variants do, so all three figures include
    // teardown and the number of live objects does not grow.
    engine::Object::DestroyImmediate(root);
  }
}

void Instantiate_Template(benchmark::State& state) {
  // The template names its component only by the string "BenchLabel", so the class is registered
  // before parsing. The baseline names the type in C++ and does without this.
  engine::InstallClasses<BenchLabel>();
  engine::Engine engine(std::make_unique<engine::ManualClock>());
  // Declared after the engine, so it is destroyed before it.
  auto tmpl = engine::ObjectTemplate::Parse(TemplateJson(), "list", {});
  if (!tmpl) {
    state.SkipWithError("template does not parse");
    return;
  }
  for (auto _ : state) engine::Object::DestroyImmediate(tmpl->Instantiate());
}

void Instantiate_LiveCopy(benchmark::State& state) {
  engine::InstallClasses<BenchLabel>();
  engine::Engine engine(std::make_unique<engine::ManualClock>());
  auto tmpl = engine::ObjectTemplate::Parse(TemplateJson(), "list", {});
  // The tree to copy is made once, outside the timing. A failed parse and a failed instantiation
  // both end as null here and are caught by the one check below.
  engine::GameObject* original = tmpl ? tmpl->Instantiate() : nullptr;
  if (!original) {
    state.SkipWithError("template does not parse");
    return;
  }
  for (auto _ : state) engine::Object::DestroyImmediate(engine::Instantiate(*original));
}

// Writes 200 bundles of 256 KiB, about 50 MiB in total, and holds their paths for all the file
// benchmarks.
struct Files {
  engine::Bytes sample;
  std::vector<fs::path> paths;
  fs::path dir;
  Files() {
    // The process id keeps two runs at the same time from writing to, or deleting, each other's
    // directory.
    dir = fs::temp_directory_path() / ("redoubt-bench-assets-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int i = 0; i < 200; ++i) {
      std::string name = std::string("b").append(std::to_string(i));
      auto path = dir / (name + ".ab");
      engine::Bytes image = BundleImage(name, static_cast<uint32_t>(i));
      // The temporary stream closes at the end of this statement, so each file is flushed before
      // the next is made.
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
      paths.push_back(path);
    }
  }
  ~Files() {
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};
Files& TheFiles() {
  // Created when the first file benchmark asks for it and removed at normal program exit. Callers
  // fetch it before their timed loop, so writing the files is not measured.
  static Files files;
  return files;
}

void BundleFiles_Baseline(benchmark::State& state) {
  Files& f = TheFiles();
  const unsigned threads = engine::WorkerPool::Shared().threadCount();
  for (auto _ : state) {
    std::atomic<size_t> next{0};
    // Kept until the end like loaded assets: filling fresh memory is part of loading.
    std::vector<std::vector<char>> contents(f.paths.size());
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
      workers.emplace_back([&] {
        // next++ hands each index to exactly one thread, and a thread stops at its first index
        // past the end. The vector already has its full size, so every thread fills its own
        // element and no lock is needed.
        for (size_t i; (i = next++) < f.paths.size();) {
          std::ifstream in(f.paths[i], std::ios::binary);
          contents[i].resize(fs::file_size(f.paths[i]));
          in.read(contents[i].data(), static_cast<std::streamsize>(contents[i].size()));
        }
      });
    // The threads hold references to next and contents, so they must finish before either goes out
    // of scope.
    for (auto& w : workers) w.join();
    benchmark::DoNotOptimize(contents.data());
  }
  state.counters["pool"] = threads;
}

void BundleFiles(benchmark::State& state, bool read) {
  Files& f = TheFiles();
  for (auto _ : state) {
    std::vector<std::shared_ptr<engine::AssetBundleCreateRequest>> opens;
    // All the opens are requested up front, so the worker pool has the whole batch to spread over
    // its threads.
    for (auto& p : f.paths) opens.push_back(engine::AssetBundle::LoadFromFileAsync(p));
    std::vector<std::shared_ptr<engine::AssetBundleRequest>> reads;
    // Reads are started inside this loop, before the count is tested again. The wait for them
    // relies on a newly started read being counted as running.
    while (engine::AsyncOperation::RunningCount() > 0) {
      // Polled in rounds as frames would, leaving the cores to the workers in between.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      engine::AsyncOperation::PollAll();
      // Each read starts as soon as its bundle is open, as the bundle manager's callbacks do.
      for (auto& o : opens)
        if (o && o->isDone()) {
          if (!o->assetBundle()) state.SkipWithError("a bundle did not open");
          else if (read) reads.push_back(o->assetBundle()->LoadAssetAsync("data", engine::Object::StaticClass()));
          // Clearing the pointer marks the open as handled, so later rounds pass over it and each
          // bundle gets only one read.
          o.reset();
        }
    }
    // Results are looked at only once nothing is running any more. When read is false the list is
    // empty and this does nothing.
    for (auto& r : reads)
      if (!r->asset()) state.SkipWithError("an asset did not load");
    // Clears the loaded bundles so that the next iteration opens the same files from the start. It
    // takes every bundle loaded in the process, not just those opened here.
    for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
  }
  state.counters["pool"] = engine::WorkerPool::Shared().threadCount();
}
void BundleFiles_Open(benchmark::State& state) { BundleFiles(state, false); }
void BundleFiles_OpenAndRead(benchmark::State& state) { BundleFiles(state, true); }

}  // namespace

BENCHMARK(BundleOpen_Baseline);
BENCHMARK(BundleOpen_Engine);
BENCHMARK(BundleOpen_Verify);
BENCHMARK(AssetRead_Baseline);
BENCHMARK(AssetRead_Bundle);
BENCHMARK(Instantiate_Baseline);
BENCHMARK(Instantiate_Template);
BENCHMARK(Instantiate_LiveCopy);
// Wall time is used for the file benchmarks because the work happens on other threads while this
// one sleeps or joins, and its own CPU time would leave most of it out.
BENCHMARK(BundleFiles_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BundleFiles_Open)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BundleFiles_OpenAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
