// SDK reports onto the frame loop, and local-time conversions.
// Ads: 10,000 ad events from 4 threads through the ad wrapper (each posted, then delivered to the
// unit's play callback on the frame loop, with the wrapper's log line) against 10,000 bare
// OrvelDispatcher posts of the same work; one frame delivers them all, and the order per unit is
// checked.
// Time: GetTime + ConvertDateTimeInt over 10^6 timestamps spanning two daylight-saving changes,
// every one checked to convert back, against localtime_r alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "platform/TovrimaSDK_AppLovinMAX.h"
#include "platform/TovrimaSDK_LocalNotification.h"
#include "platform/sim/SimulatedAdNetwork.h"
#include "startup/HostSetup.h"
#include "startup/OrvelDispatcher.h"

namespace {

using namespace redoubt;

constexpr int kThreads = 4, kUnitsPerThread = 2, kEvents = 10000;

// The wrapper logs every event; the engine log keeps it, but no terminal echoes it here.
struct Fixture {
  Fixture() : engine(std::make_unique<engine::ManualClock>()) {
    engine::Log::SetEcho(false);
    InstallHost();
    engine.Step();
    OrvelDispatcher::Instance();
  }
  engine::Engine engine;
};

// Unit u of thread t alternates two events; the check wants them alternating from the first.
bool Alternates(const std::vector<std::string>& got, const char* a, const char* b, size_t expected) {
  if (got.size() != expected) return false;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != (i % 2 ? b : a)) return false;
  return true;
}

template <class Send>
void RunThreads(Send send) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&send, t] {
      for (int i = 0; i < kEvents / kThreads; ++i) send(t * kUnitsPerThread + i % kUnitsPerThread, i / kUnitsPerThread);
    });
  for (auto& th : threads) th.join();
}

void AdEvents_Baseline(benchmark::State& state) {
  Fixture f;
  std::vector<std::vector<std::string>> seen(kThreads * kUnitsPerThread);
  for (auto _ : state) {
    for (auto& s : seen) s.clear();
    RunThreads([&seen](int unit, int n) {
      std::string e = n % 2 ? "Paid" : "Click";
      OrvelDispatcher::PostTask([&seen, unit, e] { seen[unit].push_back(e); });
    });
    f.engine.Step();
  }
  for (auto& s : seen)
    if (!Alternates(s, "Click", "Paid", kEvents / seen.size())) state.SkipWithError("lost or reordered posts");
}

void AdEvents_Wrapper(benchmark::State& state) {
  Fixture f;
  auto* ads = TovrimaSDK_AppLovinMAX::instance();
  ads->Init(nullptr);
  sim::SimulatedAdNetwork::Current().Drain();
  f.engine.Step();
  std::vector<std::vector<std::string>> seen(kThreads * kUnitsPerThread);
  for (size_t u = 0; u < seen.size(); ++u) {
    ads->LoadAd("u" + std::to_string(u), TovrimaSDK_AppLovinMAXVideoType::Reward, nullptr, nullptr);
    ads->videoMap["u" + std::to_string(u)]->playCallback = [&seen, u](std::string e) { seen[u].push_back(std::move(e)); };
  }
  std::vector<std::string> ids;
  for (size_t u = 0; u < seen.size(); ++u) ids.push_back("u" + std::to_string(u));
  const sim::AdEvents events = sim::SimulatedAdNetwork::Current().Subscribed();
  for (auto _ : state) {
    for (auto& s : seen) s.clear();
    RunThreads([&](int unit, int n) {
      if (n % 2) events.revenuePaid(ids[unit]);
      else events.clicked(ids[unit]);
    });
    f.engine.Step();
  }
  for (auto& s : seen)
    if (!Alternates(s, "Click", "Paid", kEvents / seen.size())) state.SkipWithError("lost or reordered ad events");
}

struct Zone {
  Zone() {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
};
constexpr int64_t kFrom = 1704067200;  // 2024-01-01, so the range holds both changes of 2024
constexpr int64_t kStep = 31;          // 10^6 steps: about a year

void LocalTime_Baseline(benchmark::State& state) {
  Zone zone;
  for (auto _ : state) {
    long sum = 0;
    for (int64_t i = 0; i < 1000000; ++i) {
      const std::time_t t = static_cast<std::time_t>(kFrom + i * kStep);
      std::tm tm{};
      localtime_r(&t, &tm);
      sum += tm.tm_hour;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void LocalTime_GetTimeAndBack(benchmark::State& state) {
  Zone zone;
  int64_t mismatches = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < 1000000; ++i) {
      const int64_t t = kFrom + i * kStep;
      mismatches += TovrimaSDK_LocalNotificationV2::ConvertDateTimeInt(TovrimaSDK_LocalNotificationV2::GetTime(t)) != t;
    }
  }
  if (mismatches) state.SkipWithError("a conversion did not come back");
}

BENCHMARK(AdEvents_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AdEvents_Wrapper)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LocalTime_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(LocalTime_GetTimeAndBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
