// The skeletal runtime: reading the format, poses at given times, tracks, mixing and mesh filling.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Application.h"
#include "engine/AssetBundleFormat.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Transform.h"
#include "engine/anim/SkeletonComponents.h"
#include "engine/ui/Canvas.h"
#include "tests/engine/anim/SkeletonFixture.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

namespace {

// Absolute tolerance for poses that went through float sines and cosines.
constexpr float kEps = 1e-4f;

TEST(SkeletonData, ReadsBonesSlotsSkinsAndAnimations) {
  auto data = skeltest::TwoBones();
  ASSERT_EQ(data->bones.size(), 2u);
  EXPECT_EQ(data->bones[1].parent, 0);
  EXPECT_FLOAT_EQ(data->bones[1].rotation, 90);
  ASSERT_EQ(data->slots.size(), 2u);
  EXPECT_EQ(data->skins.front()->name(), "default");
  ASSERT_NE(data->FindAnimation("wave"), nullptr);
  // The duration is the latest key time over the animation's timelines: the root's rotation ends
  // at 1, but the arm's translation has a key at 2.
  EXPECT_FLOAT_EQ(data->FindAnimation("wave")->duration, 2);
  EXPECT_FLOAT_EQ(data->FindAnimation("grow")->duration, 1);
  // Attachments are looked up by slot index and name. Index 0 is "hand" because it comes first in
  // the document's slot list.
  auto hand = data->defaultSkin()->GetAttachment(0, "hand");
  ASSERT_TRUE(hand && hand->sprite);
  EXPECT_FLOAT_EQ(data->FindSkin("hat")->GetAttachment(1, "cap")->width, 8);  // the sprite's own size
}

TEST(SkeletonData, RejectsBrokenDocumentsNamingThePlace) {
  struct Case {
    const char* json;
    const char* fragment;
  };
  // Each document breaks one rule, paired with a piece of the message that must point to the place
  // or the rule. None of them names a sprite, so Parse can be given a null atlas.
  const Case cases[] = {
      {"[1]", "not a JSON object"},
      {"{\"bones\": []}", "at least one bone"},
      {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "c"}]})", "bones[1]"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "x"}]})", "no bone named x"},
      {R"({"bones": [{"name": "a", "x": "far"}]})", "\"x\" must be a number"},
      {R"({"bones": [{"name": "a"}], "animations": {"w": {"bones": {"a": {"spin": [{"time": 0}]}}}}})", "rotate, translate or scale"},
      {R"({"bones": [{"name": "a"}], "animations": {"w": {"bones": {"a": {"rotate": [{"time": 1}, {"time": 0}]}}}}})", "must not decrease"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "red"}]})", "rrggbbaa"},
  };
  for (const Case& c : cases) {
    try {
      SkeletonData::Parse(c.json, nullptr);
      // Reached when Parse accepts the document. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << c.json;
    } catch (const SkeletonFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
}

TEST(Skeleton, SetupPoseWorldTransforms) {
  // No UpdateWorldTransform call follows: a newly built skeleton must already have its world
  // transforms for the setup pose.
  Skeleton skeleton(skeltest::TwoBones());
  const Bone& arm = *skeleton.FindBone("arm");
  EXPECT_NEAR(arm.worldX, 10, kEps);
  EXPECT_NEAR(arm.worldY, 0, kEps);
  EXPECT_NEAR(arm.WorldRotation(), 90, kEps);
  Vector2 tip = arm.LocalToWorld({2, 0});  // two units along the arm: up
  EXPECT_NEAR(tip.x, 10, kEps);
  // The arm's 90° turn takes (2, 0) to (0, 2), and its origin at (10, 0) is then added.
  EXPECT_NEAR(tip.y, 2, kEps);
}

TEST(Skeleton, PosesAtGivenTimesMatchTheHandComputedValues) {
  auto data = skeltest::TwoBones();
  Skeleton skeleton(data);
  AnimationState state(data);
  state.SetAnimation(0, "wave", false);
  // The order counts: Update moves the track's time, Apply writes the local pose for that time,
  // and UpdateWorldTransform derives world values from the local ones. Reading worldX before the
  // last step would give the previous pose.
  state.Update(0.5f);
  state.Apply(skeleton);
  skeleton.UpdateWorldTransform();
  // Root turned 45°, arm slid to (10, 1.25) in the root's space.
  const Bone& arm = *skeleton.FindBone("arm");
  float c = std::cos(3.14159265f / 4), s = std::sin(3.14159265f / 4);
  // Translation keys are offsets from the setup position: x stays 10 + 0 and y is 5 × 0.5 / 2 =
  // 1.25. Turning (10, 1.25) by the root's 45° gives about (6.187, 7.955).
  EXPECT_NEAR(arm.worldX, 10 * c - 1.25f * s, kEps);
  EXPECT_NEAR(arm.worldY, 10 * s + 1.25f * c, kEps);
  // Rotation keys add to the setup angle too, so the arm has its own 90° plus the root's 45°.
  EXPECT_NEAR(arm.WorldRotation(), 135, kEps);
  const Slot& hand = skeleton.slots()[0];
  // The colour blends from white to black and is half way at 0.5 s, while attachment keys do not
  // blend: the hand stays until the key at 1 s takes it away.
  EXPECT_NEAR(hand.color.r, 0.5f, kEps);
  EXPECT_TRUE(hand.attachment);

  state.Update(1);  // 1.5 s: the hand is gone, the root holds 90°
  state.Apply(skeleton);
  skeleton.UpdateWorldTransform();
  EXPECT_FALSE(skeleton.slots()[0].attachment);
  EXPECT_NEAR(skeleton.bones()[0].rotation, 90, kEps);
  EXPECT_NEAR(arm.worldX, -3.75f, kEps);  // (10, 3.75) turned 90°
  EXPECT_NEAR(arm.worldY, 10, kEps);

  state.Update(10);  // past the end of a non-looping play: the last pose stays
  state.Apply(skeleton);
  // A local value is read here, so no world update is needed after Apply.
  EXPECT_NEAR(skeleton.bones()[1].y, 5, kEps);
  EXPECT_TRUE(state.GetCurrent(0)->IsComplete());
}

TEST(AnimationState, LoopTimeScaleEmptyAnimationAndMixing) {
  auto data = skeltest::TwoBones();
  Skeleton skeleton(data);
  AnimationState state(data);
  auto entry = state.SetAnimation(0, "grow", true);
  ASSERT_TRUE(entry);
  // An unknown name returns nothing and leaves the track as it was, so the looping entry is still
  // the current one.
  EXPECT_FALSE(state.SetAnimation(0, "missing", true));
  EXPECT_EQ(state.GetCurrent(0), entry);
  state.timeScale = 0.5f;
  entry->timeScale = 2;
  state.Update(2.5f);  // 2.5 s of track time: 0.5 s into the second loop
  state.Apply(skeleton);
  // The state's and the entry's time scales multiply: 2.5 × 0.5 × 2 = 2.5 s. Taking off two whole
  // passes of 1 s leaves 0.5, where x is half way from 1 to 3 and y half way from 1 to 2.
  EXPECT_NEAR(skeleton.bones()[1].scaleX, 2, kEps);
  EXPECT_NEAR(skeleton.bones()[1].scaleY, 1.5f, kEps);

  // The second argument is the mix time in seconds. With 0 there is nothing to fade, so the next
  // Apply shows the setup pose without an Update in between.
  state.SetEmptyAnimation(0, 0);
  state.Apply(skeleton);
  EXPECT_NEAR(skeleton.bones()[1].scaleX, 1, kEps);  // the setup pose at once

  // Back to 1 so that the seconds passed to Update below are also the seconds of the mix.
  state.timeScale = 1;
  state.SetAnimation(0, "grow", false)->trackTime = 1;  // fully grown: 3 × 2
  state.Apply(skeleton);
  auto next = state.SetEmptyAnimation(0, 1);
  // While a mix runs, the entry being faded out stays reachable through mixingFrom.
  ASSERT_TRUE(next->mixingFrom);
  state.Update(0.5f);  // half way back to the setup pose
  state.Apply(skeleton);
  // "grow" does not loop, so it holds its scale of 3 while it fades. Half of the one-second mix
  // gives the middle of 3 and 1, which is 2.
  EXPECT_NEAR(skeleton.bones()[1].scaleX, 2, kEps);
  state.Update(0.5f);
  // The Update that completes the mix releases the old entry, before any Apply.
  EXPECT_FALSE(next->mixingFrom);
  state.Apply(skeleton);
  EXPECT_NEAR(skeleton.bones()[1].scaleX, 1, kEps);
}

TEST(Skeleton, SkinsAndCombinedSkins) {
  auto data = skeltest::TwoBones();
  Skeleton skeleton(data);
  auto combined = std::make_shared<Skin>("combined");
  for (const char* name : {"red", "missing", "hat"})
    if (auto skin = data->FindSkin(name)) combined->AddSkin(*skin);
  // The unknown name is skipped, and the two skins found bring one attachment each: the red hand
  // and the cap.
  EXPECT_EQ(combined->attachmentCount(), 2u);
  skeleton.SetSkin(combined);
  // Looks up the slots' setup attachments through the skin just set, so slot 0's "hand" is now the
  // red one.
  skeleton.SetSlotsToSetupPose();
  ASSERT_TRUE(skeleton.slots()[0].attachment);
  EXPECT_EQ(skeleton.slots()[0].attachment->color, (Color{1, 0, 0, 1}));
  // The hat slot names no attachment in its setup pose, so the cap has to be put on by hand, found
  // through the combined skin.
  skeleton.slots()[1].attachment = skeleton.GetAttachment(1, "cap");
  EXPECT_TRUE(skeleton.slots()[1].attachment);
}

TEST(Skeleton, FillsOneQuadPerShownRegion) {
  Skeleton skeleton(skeltest::TwoBones());
  std::vector<UIVertex> mesh;
  EXPECT_EQ(skeleton.FillMesh(mesh, 2), 1);
  // One quad is two triangles of three vertices each, with no index list.
  ASSERT_EQ(mesh.size(), 6u);
  // The 4 × 2 hand centred on the arm at (10, 0), turned 90°: x from 9 to 11, y from −2 to 2; doubled.
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  // Comparing bounds keeps the position check independent of the order in which the corners are
  // written.
  for (const UIVertex& v : mesh) {
    minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
    minY = std::min(minY, v.position.y), maxY = std::max(maxY, v.position.y);
  }
  EXPECT_NEAR(minX, 18, kEps);
  EXPECT_NEAR(maxX, 22, kEps);
  EXPECT_NEAR(minY, -4, kEps);
  EXPECT_NEAR(maxY, 4, kEps);
  // The hand's rect is 16 × 8 texels from the origin, so its far corner is at 16 / 64 and 8 / 32,
  // both 0.25.
  EXPECT_FLOAT_EQ(mesh[2].uv0.x, 0.25f);  // the sprite's rect in its 64 × 32 texture
  EXPECT_FLOAT_EQ(mesh[2].uv0.y, 0.25f);
  skeleton.color = {1, 1, 1, 0.5f};
  // Emptied so that mesh[0] below can only come from the second call.
  mesh.clear();
  skeleton.FillMesh(mesh);
  // Alpha becomes a byte by rounding: 0.5 × 255 = 127.5 gives 128.
  EXPECT_EQ(mesh[0].color.a, 128);
}

TEST(SkeletonComponents, PlayOnTheFrameClockAndFollowBones) {
  testkit::TestEngine test(0.25);
  auto* go = GameObject::Create("hero");
  // Kept inactive while the component is added, so that the asset is in place when it first wakes.
  // Activation then builds the skeleton and its mesh, which are checked before any frame has run.
  go->SetActive(false);
  auto* graphic = go->AddComponent<SkeletonGraphic>();
  graphic->skeletonDataAsset = skeltest::TwoBones();
  go->SetActive(true);
  ASSERT_TRUE(graphic->valid());
  EXPECT_EQ(graphic->skeletonMesh().size(), 6u);
  graphic->state()->SetAnimation(0, "wave", false);
  auto* follower = GameObject::Create("arm")->AddComponent<BoneFollower>();
  // As a child of the skeleton's object, the follower has a local position in the same space as
  // the bone's world coordinates, so the two can be compared directly.
  follower->transform()->SetParent(go->transform(), false);
  follower->skeletonRenderer = graphic;
  follower->boneName = "arm";
  test.Step(2);  // 0.5 s
  Vector3 p = follower->transform()->localPosition();
  float c = std::cos(3.14159265f / 4), s = std::sin(3.14159265f / 4);
  EXPECT_NEAR(p.x, 10 * c - 1.25f * s, kEps);
  EXPECT_NEAR(p.y, 10 * s + 1.25f * c, kEps);

  graphic->updateFps = 2;  // half-second steps
  float before = graphic->state()->GetCurrent(0)->trackTime;
  // This frame brings 0.25 s, less than the half-second step, so the track must not move. The next
  // one completes the step and the whole 0.5 s is applied at once, so playback gets coarser but
  // not slower.
  test.Step();
  EXPECT_FLOAT_EQ(graphic->state()->GetCurrent(0)->trackTime, before);
  test.Step();
  EXPECT_FLOAT_EQ(graphic->state()->GetCurrent(0)->trackTime, before + 0.5f);
}

TEST(SkeletonAsset, LoadsWithTheSpritesOfItsAtlasAndBrokenOnesAreRefusedWhenBundled) {
  testkit::TempDir dir;
  auto saved = Application::info().resourcesPath;
  Application::info().resourcesPath = dir.path();
  // The cache is emptied after the path changes, and again after it is restored, so that assets
  // loaded from one folder do not answer for the same names in the other.
  Resources::ClearCache();
  auto page = Texture2D::Create(64, 32);
  Bytes encoded = page->EncodeToPNG();
  std::string png(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  testkit::WriteFile(dir / "page.png", png);
  testkit::WriteFile(dir / "parts.spriteatlas",
                     R"({"tag": "parts", "texture": "page", "sprites": [{"name": "hand", "rect": [0, 0, 16, 8]}]})");
  std::string doc = skeltest::kTwoBones;
  // Adds the atlas name to the shared document: substr(1) drops its opening brace, which the new
  // text supplies.
  testkit::WriteFile(dir / "hero.skel", "{\"atlas\": \"parts\"," + doc.substr(1));
  testkit::WriteFile(dir / "lost.skel", R"({"atlas": "nowhere", "bones": [{"name": "root"}]})");
  auto data = Resources::Load<SkeletonData>("hero");
  ASSERT_TRUE(data);
  auto hand = data->defaultSkin()->GetAttachment(0, "hand");
  ASSERT_TRUE(hand && hand->sprite);
  EXPECT_FLOAT_EQ(hand->sprite->rect().width, 16);
  EXPECT_FALSE(data->FindSkin("hat")->GetAttachment(1, "cap")->sprite);  // not in the atlas: drawn as nothing
  std::string error;
  LogCapture log;
  // The reason must reach both the caller's string and the log, so the capture is set up before
  // this call.
  EXPECT_FALSE(Resources::Load("lost", SkeletonData::StaticClass(), &error));
  EXPECT_NE(error.find("no sprite atlas 'nowhere'"), std::string::npos) << error;
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no sprite atlas 'nowhere'"));

  testkit::WriteFile(dir / "broken.skel", R"({"bones": [{"name": "root"}, {"name": "orphan"}]})");
  BundleWriter writer("heroes");
  EXPECT_TRUE(writer.AddFile(dir / "hero.skel", &error)) << error;
  // The bundle writer reads a skeleton as it adds it, so a second bone without a parent is refused
  // here and not first noticed when the bundle is loaded.
  EXPECT_FALSE(writer.AddFile(dir / "broken.skel", &error));
  EXPECT_NE(error.find("only the first bone has no parent"), std::string::npos) << error;
  Application::info().resourcesPath = saved;
  Resources::ClearCache();
}

TEST(SkeletonComponents, TheUiSkeletonIsAGraphicTheCanvasRebuildsEachFrame) {
  testkit::TestEngine test(0.25);
  auto* root = GameObject::Create("UIRoot", true);
  root->AddComponent<Canvas>();
  auto* go = GameObject::Create("hero", true);
  go->transform()->SetParent(root->transform(), false);
  go->SetActive(false);
  auto* graphic = go->AddComponent<SkeletonGraphic>();
  graphic->skeletonDataAsset = skeltest::TwoBones();
  go->SetActive(true);
  graphic->SetColor({1, 1, 1, 0.5f});
  test.Step();
  // The canvas mesh shares corners through indices, so the same quad takes 4 vertices and 6
  // indices here, against 6 plain vertices in skeletonMesh().
  EXPECT_EQ(graphic->mesh().currentVertCount(), 4);  // one region
  EXPECT_EQ(graphic->mesh().currentIndexCount(), 6);
  EXPECT_EQ(graphic->mesh().vertices()[0].color.a, 128);  // tinted by the graphic's colour
  EXPECT_EQ(graphic->mainTexture(), graphic->skeleton()->slots()[0].attachment->sprite->texture());
  graphic->state()->SetAnimation(0, "wave", false);
  // Five frames of 0.25 s make 1.25 s, beyond the key at 1 s that removes the attachment.
  test.Step(5);  // past 1 s the hand is hidden
  EXPECT_EQ(graphic->mesh().currentVertCount(), 0);
}

TEST(SkeletonAsset, TheDemoHeroReadsWithItsAtlasAndPlays) {
  auto saved = Application::info().resourcesPath;
  Application::info().resourcesPath = testkit::SourceDir() / "demo/content/resources";
  Resources::ClearCache();
  auto data = Resources::Load<SkeletonData>("demo/hero");
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  std::vector<UIVertex> mesh;
  EXPECT_EQ(skeleton.FillMesh(mesh), 2);  // body and arm; the flag belongs to the "banner" skin
  skeleton.SetSkin(data->FindSkin("banner"));
  AnimationState state(data);
  ASSERT_TRUE(state.SetAnimation(0, "wave", true));
  state.Update(0.5f);
  state.Apply(skeleton);
  // FillMesh places regions by the world transforms, so they are brought up to date after Apply
  // and before the mesh is filled again.
  skeleton.UpdateWorldTransform();
  mesh.clear();
  EXPECT_EQ(skeleton.FillMesh(mesh), 3);
  Application::info().resourcesPath = saved;
  Resources::ClearCache();
}

}  // namespace
