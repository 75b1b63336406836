// The scripts' door to device functions: NativeExtension.TryCall by name against calling the Android
// side directly with the same class, method and arguments (so only the dispatch by name, the argument
// conversion and the boxing differ). The Android side answers at once with a fixed value.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Engine.h"
#include "platform/AndroidDevTools.h"
#include "platform/NativeExtension.h"
#include "startup/HostSetup.h"

namespace {

using namespace redoubt;

class InstantSide : public AndroidSide {
 public:
  JavaValue CallStatic(std::string_view, std::string_view, std::span<const JavaArg> args, JavaResult result) override {
    benchmark::DoNotOptimize(args.data());
    if (result == JavaResult::String) return answer;
    return {};
  }
  std::string answer = "en";
};

struct Fixture {
  Fixture() : engine(std::make_unique<engine::ManualClock>()) {
    InstallHost();
    previous = AndroidSide::Install(std::make_shared<InstantSide>());
    engine.Step();
    NativeExtension::instance();
  }
  ~Fixture() { AndroidSide::Install(previous); }
  engine::Engine engine;
  std::shared_ptr<AndroidSide> previous;
};

constexpr std::string_view kNapi = "com.tovrima.ane.NAPI";

void Getter_Baseline(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(AndroidDevTools::CallJavaStatic<std::string>(kNapi, "getCountry"));
}

void Getter_TryCall(benchmark::State& state) {
  Fixture f;
  const NativeArgs none;
  for (auto _ : state) benchmark::DoNotOptimize(NativeExtension::TryCall("GetLocale", none));  // late in the table
}

void TwoTexts_Baseline(benchmark::State& state) {
  Fixture f;
  for (auto _ : state)
    AndroidDevTools::CallJavaStatic(kNapi, "checkPermission", {std::string("CAMERA"), std::string("no camera")});
}

void TwoTexts_TryCall(benchmark::State& state) {
  Fixture f;
  const NativeArgs args{"CAMERA", "no camera"};
  for (auto _ : state) benchmark::DoNotOptimize(NativeExtension::TryCall("CheckPermission", args));
}

}  // namespace

BENCHMARK(Getter_Baseline);
BENCHMARK(Getter_TryCall);
BENCHMARK(TwoTexts_Baseline);
BENCHMARK(TwoTexts_TryCall);
BENCHMARK_MAIN();
