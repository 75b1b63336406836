// The resumable downloader fetching a 512 MiB file from a local nginx, against `curl -o` of the same
// file (the baseline). DownloadMemory runs one download of 64 MiB and one of 512 MiB, each in a child
// process of its own, and reports their peak resident memory: it must not grow with the file.
//
// The files are made in a temporary folder when the benchmark starts and deleted at the end.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "resources/HTTPBreakPointLoader.h"
#include "tests/testkit/LocalServers.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMiB = 1 << 20;

void MakeFile(const fs::path& file, int64_t size) {
  std::vector<uint32_t> block(kMiB / 4);
  std::mt19937 random(7);
  for (auto& w : block) w = static_cast<uint32_t>(random());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (int64_t i = 0; i < size / kMiB; ++i) {
    block[0] = static_cast<uint32_t>(i);  // no two mebibytes alike
    out.write(reinterpret_cast<const char*>(block.data()), kMiB);
  }
}

// The served folder and nginx, for the whole run.
struct Site {
  fs::path dir = fs::temp_directory_path() / ("redoubt-bench-download-" + std::to_string(::getpid()));
  std::unique_ptr<testkit::NginxServer> nginx;

  Site() {
    fs::create_directories(dir / "www");
    MakeFile(dir / "www/64.bin", 64 * kMiB);
    MakeFile(dir / "www/512.bin", 512 * kMiB);
    nginx = std::make_unique<testkit::NginxServer>(dir / "www");
  }
  ~Site() {
    nginx.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Site& TheSite() {
  static Site site;
  return site;
}

// One whole download through the component, with frames stepped as the game would.
void DownloadWithLoader(const std::string& url, const fs::path& to) {
  engine::Engine engine;
  auto* loader = engine::GameObject::Create("downloader")->AddComponent<redoubt::HTTPBreakPointLoader>();
  loader->url = url;
  loader->to = to.string();
  bool done = false, failed = false;
  loader->suc = [&] { done = true; };
  loader->err = [&] { failed = true; };
  loader->Init();
  loader->BeginLoad();
  while (!done && !failed) {
    engine.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (failed) throw std::runtime_error("download failed: " + url);
}

int Spawn(const std::vector<std::string>& argv, rusage* usage = nullptr) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  rusage ignored{};
  ::wait4(pid, &status, 0, usage ? usage : &ignored);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Download_Baseline(benchmark::State& state) {
  Site& site = TheSite();
  const fs::path to = site.dir / "curl.bin";
  for (auto _ : state) {
    if (Spawn({"curl", "-s", "-o", to.string(), site.nginx->Url("/512.bin")}) != 0) state.SkipWithError("curl failed");
    state.PauseTiming();
    fs::remove(to);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * 512 * kMiB);
}

void Download_HTTPBreakPointLoader(benchmark::State& state) {
  Site& site = TheSite();
  const fs::path to = site.dir / "loader.bin";
  for (auto _ : state) {
    DownloadWithLoader(site.nginx->Url("/512.bin"), to);
    state.PauseTiming();
    if (fs::file_size(to) != static_cast<uintmax_t>(512 * kMiB)) state.SkipWithError("wrong size");
    fs::remove(to);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * 512 * kMiB);
}

std::string SelfPath() { return fs::read_symlink("/proc/self/exe").string(); }

// Peak resident memory (MiB) of a child process that downloads one file with the component.
double PeakMiBOfDownload(const std::string& name) {
  Site& site = TheSite();
  rusage usage{};
  const fs::path to = site.dir / ("child-" + name);
  if (Spawn({SelfPath(), "--download-once", site.nginx->Url("/" + name), to.string()}, &usage) != 0)
    throw std::runtime_error("the child download failed");
  fs::remove(to);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void DownloadMemory(benchmark::State& state) {
  double small = 0, large = 0;
  for (auto _ : state) {
    small = PeakMiBOfDownload("64.bin");
    large = PeakMiBOfDownload("512.bin");
  }
  state.counters["peak_MiB_64"] = small;
  state.counters["peak_MiB_512"] = large;
  state.counters["growth_MiB"] = large - small;
}

}  // namespace

BENCHMARK(Download_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(Download_HTTPBreakPointLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(DownloadMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--download-once") == 0) {
    DownloadWithLoader(argv[2], argv[3]);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
