// The mixer's cost and its audio-thread guarantees.
//   Mix16_Baseline       summing 16 stereo buffers of one 512-frame block into the output
//   Mix16_Mixer          the mixer with 16 voices at 48 kHz, pitch 1 (the common case)
//   Mix16_Resampled      the same 16 voices at other rates and pitches (interpolating)
//   Decode_Baseline      a memcpy of the decoded sound (what "already decoded" would cost)
//   Decode_Vorbis        decoding a 10 s stereo 44.1 kHz Ogg Vorbis clip; its counter "realtime"
//                        says how many times faster than real time
//   Hammer_Callback      mixing blocks on a real audio thread while the frame loop sends commands as
//                        fast as it can; counters: allocations made on the audio thread (must be 0),
//                        commands sent, blocks mixed
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "tests/testkit/SoundFiles.h"

// ---- counting allocator: every allocation made by a thread that marked itself as the audio thread
namespace {
thread_local bool onAudioThread = false;
std::atomic<long> audioAllocations{0};
}  // namespace

extern "C" void* __libc_malloc(size_t);
extern "C" void __libc_free(void*);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t n) {
  if (onAudioThread) audioAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void free(void* p) {
  if (onAudioThread && p) audioAllocations.fetch_add(1, std::memory_order_relaxed);
  __libc_free(p);
}
extern "C" void* calloc(size_t n, size_t m) {
  if (onAudioThread) audioAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
  if (onAudioThread) audioAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
void* operator new(size_t n) {
  if (void* p = malloc(n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }

namespace {

constexpr int kBlock = 512;
constexpr int kVoices = 16;

// A device that mixes only when told, marking the calling thread as the audio thread.
class BenchDevice : public engine::AudioDevice {
 public:
  void Start(engine::AudioMixer& m) override { mixer = &m; }
  void Stop() override { mixer = nullptr; }
  std::string_view name() const override { return "bench"; }
  engine::AudioMixer* mixer = nullptr;
};

struct MixerRig {
  explicit MixerRig(bool resampled) {
    engine::SetDefaultAudioDevice([] { return std::make_unique<BenchDevice>(); });
    eng = std::make_unique<engine::Engine>(std::make_unique<engine::ManualClock>());
    device = static_cast<BenchDevice*>(eng->Slot<engine::AudioMixer>().device());
    for (int i = 0; i < kVoices; ++i) {
      int rate = resampled ? (i % 2 ? 44100 : 22050) : 48000;
      auto clip = engine::AudioClip::FromSamples("tone", testkit::Tone(200 + 50 * i, 2, rate, 1 + i % 2, 0.05f), 1 + i % 2, rate);
      auto* s = engine::GameObject::Create("s")->AddComponent<engine::AudioSource>();
      s->SetClip(clip);
      s->SetLoop(true);
      s->SetVolume(0.5f);
      if (resampled) s->SetPitch(0.75f + 0.1f * static_cast<float>(i % 5));
      s->Play();
    }
    engine::SetDefaultAudioDevice(nullptr);
  }
  std::unique_ptr<engine::Engine> eng;
  BenchDevice* device = nullptr;
};

void Mix16_Baseline(benchmark::State& state) {
  std::vector<std::vector<float>> inputs(kVoices, std::vector<float>(kBlock * 2, 0.01f));
  std::vector<float> out(kBlock * 2);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.f);
    for (auto& in : inputs)
      for (int i = 0; i < kBlock * 2; ++i) out[static_cast<size_t>(i)] += in[static_cast<size_t>(i)] * 0.5f;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["core_share"] = benchmark::Counter(static_cast<double>(kBlock) / engine::AudioMixer::kSampleRate,
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void MixWith(benchmark::State& state, bool resampled) {
  MixerRig rig(resampled);
  std::vector<float> out(kBlock * 2);
  for (auto _ : state) {
    rig.device->mixer->Mix(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  // seconds of computing per second of sound: the share of one core the mixer takes
  state.counters["core_share"] = benchmark::Counter(static_cast<double>(kBlock) / engine::AudioMixer::kSampleRate,
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void Mix16_Mixer(benchmark::State& state) { MixWith(state, false); }
void Mix16_Resampled(benchmark::State& state) { MixWith(state, true); }

const engine::Bytes& VorbisFile() {
  static engine::Bytes file = testkit::OggFile(testkit::Tone(440, 10, 44100, 2, 0.5f), 2, 44100, 0.5f);
  return file;
}

void Decode_Baseline(benchmark::State& state) {
  std::vector<float> decoded(44100 * 10 * 2, 0.25f), copy(decoded.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), decoded.data(), decoded.size() * sizeof(float));
    benchmark::DoNotOptimize(copy.data());
  }
}

void Decode_Vorbis(benchmark::State& state) {
  const engine::Bytes& file = VorbisFile();
  for (auto _ : state) {
    auto clip = engine::AudioClip::Decode(file, "tone", nullptr);
    benchmark::DoNotOptimize(clip.get());
  }
  state.counters["realtime"] = benchmark::Counter(10, benchmark::Counter::kIsIterationInvariantRate);
}

void Hammer_Callback(benchmark::State& state) {
  MixerRig rig(true);
  engine::AudioMixer& mixer = rig.eng->Slot<engine::AudioMixer>();
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  audioAllocations = 0;
  std::thread audio([&] {
    onAudioThread = true;
    float out[kBlock * 2];
    while (!stop.load(std::memory_order_acquire)) {
      mixer.Mix(out, kBlock);
      blocks.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::yield();
    }
    onAudioThread = false;
  });
  auto shot = engine::AudioClip::FromSamples("shot", testkit::Tone(900, 0.05, 48000), 1, 48000);
  std::vector<engine::AudioSource*> sources;
  for (int i = 0; i < 8; ++i) sources.push_back(engine::GameObject::Create("h")->AddComponent<engine::AudioSource>());
  sources.front()->SetClip(shot);
  long commands = 0;
  for (auto _ : state) {
    for (auto* s : sources) {
      s->PlayOneShot(shot, 0.3f);
      s->SetVolume(0.4f);
      if (s->clip()) s->Play();
      commands += 3;
    }
    rig.eng->Step();
  }
  stop = true;
  audio.join();
  state.counters["audio_thread_allocations"] = static_cast<double>(audioAllocations.load());
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["blocks_mixed"] = static_cast<double>(blocks.load());
}

}  // namespace

BENCHMARK(Mix16_Baseline);
BENCHMARK(Mix16_Mixer);
BENCHMARK(Mix16_Resampled);
BENCHMARK(Decode_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode_Vorbis)->Unit(benchmark::kMillisecond);
BENCHMARK(Hammer_Callback)->UseRealTime();
BENCHMARK_MAIN();
