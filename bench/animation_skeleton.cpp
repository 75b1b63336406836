// A 30-bone skeleton (a chain, one region per bone) posed by a looping animation that turns every
// bone, and its mesh filled — against filling the same 30 quads from fixed corners without posing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/SpriteAtlas.h"
#include "engine/Texture2D.h"
#include "engine/anim/AnimationState.h"

namespace {

constexpr int kBones = 30;

// Builds the skeleton as JSON text and parses it, so the benchmark needs no asset file.
std::shared_ptr<engine::SkeletonData> Chain() {
  std::string bones = R"({"name": "b0"})", slots, skin, timelines;
  for (int i = 0; i < kBones; ++i) {
    std::string n = "b" + std::to_string(i);
    // b0 is the root, written before the loop without a parent. Each later bone hangs on the one
    // before it, so b2's parent is b1, and the offset of 12 equals the region width.
    if (i > 0) bones += R"(, {"name": ")" + n + R"(", "parent": "b)" + std::to_string(i - 1) + R"(", "x": 12, "rotation": 3})";
    slots += std::string(i ? ", " : "") + R"({"name": ")" + n + R"(", "bone": ")" + n + R"(", "attachment": "seg"})";
    skin += std::string(i ? ", " : "") + "\"" + n + R"(": {"seg": {"sprite": "seg", "width": 12, "height": 4}})";
    // Each bone turns from 0 to 10 degrees and back within one second, ending where it began so
    // that the loop has no jump.
    timelines += std::string(i ? ", " : "") + "\"" + n +
                 R"(": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 10}, {"time": 1, "angle": 0}]})";
  }
  std::string json = R"({"bones": [)" + bones + R"(], "slots": [)" + slots + R"(], "skins": {"default": {)" + skin +
                     R"(}}, "animations": {"sway": {"bones": {)" + timelines + "}}}}";
  auto sprite = engine::Sprite::Create(engine::Texture2D::Create(64, 64), {0, 0, 12, 4}, {6, 2});
  // The name has to match the "seg" that the skin entries use for their sprite.
  sprite->SetName("seg");
  auto atlas = std::make_shared<engine::SpriteAtlas>("chain", std::vector<std::shared_ptr<engine::Sprite>>{sprite});
  return engine::SkeletonData::Parse(json, atlas);
}

void Skeleton_Baseline(benchmark::State& state) {
  std::vector<engine::UIVertex> mesh;
  // Six vertices per quad, 180 in all, reserved up front so that the timed loop does not grow the
  // vector.
  mesh.reserve(kBones * 6);
  engine::UIVertex corners[4];
  for (int i = 0; i < 4; ++i) corners[i].position = {static_cast<float>(i & 1), static_cast<float>(i >> 1), 0};
  for (auto _ : state) {
    mesh.clear();
    for (int q = 0; q < kBones; ++q)
      for (int i : {0, 1, 2, 2, 3, 0}) mesh.push_back(corners[i]);
    benchmark::DoNotOptimize(mesh.data());
  }
  state.SetItemsProcessed(state.iterations() * kBones);
}

void Skeleton_PoseAndFill(benchmark::State& state) {
  auto data = Chain();
  engine::Skeleton skeleton(data);
  engine::AnimationState animation(data);
  animation.SetAnimation(0, "sway", true);
  std::vector<engine::UIVertex> mesh;
  mesh.reserve(kBones * 6);
  for (auto _ : state) {
    // The order matters: time advances, the animation is applied to the bones, world transforms
    // are worked out from them, and only then is the mesh filled. At 1/60 second per iteration, 60
    // iterations make one full sway.
    animation.Update(1.0f / 60);
    animation.Apply(skeleton);
    skeleton.UpdateWorldTransform();
    mesh.clear();
    skeleton.FillMesh(mesh);
    benchmark::DoNotOptimize(mesh.data());
  }
  state.SetItemsProcessed(state.iterations() * kBones);
}

}  // namespace

BENCHMARK(Skeleton_Baseline);
BENCHMARK(Skeleton_PoseAndFill);
BENCHMARK_MAIN();
