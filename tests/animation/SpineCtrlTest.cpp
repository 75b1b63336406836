// The scripts' skeleton controls over the UI and scene skeletons.
#include <cmath>

#include "animation/SpineCtrl.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "tests/animation/AnimationFixture.h"
#include "tests/engine/anim/SkeletonFixture.h"

using namespace animtest;
using namespace redoubt;

namespace {

class SpineCtrlTest : public AnimationTest {
 protected:
  template <class S>
  S* MakeSkeleton(engine::GameObject* go) {
    // The asset has to be in place when the component wakes, so the object is switched off while
    // it is added and set up. The object is active afterwards, whatever it was before.
    go->SetActive(false);
    auto* s = go->AddComponent<S>();
    s->skeletonDataAsset = skeltest::TwoBones();
    go->SetActive(true);
    return s;
  }
};

TEST_F(SpineCtrlTest, CombinesTheSkinsThatExist) {
  auto* go = engine::GameObject::Create("hero", true);
  auto* ctrl = go->AddComponent<SpineCtrl>();
  ctrl->spine = MakeSkeleton<engine::SkeletonGraphic>(go);
  // The unknown name in the middle is passed over and does not stop the names after it: the
  // combined skin holds two attachments, and the first slot shows the red one.
  ctrl->CombineSkin({"red", "nope", "hat"});
  engine::Skeleton* skeleton = ctrl->spine->skeleton();
  EXPECT_EQ(skeleton->skin()->name(), "combined");
  EXPECT_EQ(skeleton->skin()->attachmentCount(), 2u);
  EXPECT_EQ(skeleton->slots()[0].attachment->color, (engine::Color{1, 0, 0, 1}));
}

TEST_F(SpineCtrlTest, BoneFollowersAreMadeOnceAndOnlyForBones) {
  auto* go = engine::GameObject::Create("hero", true);
  auto* ctrl = go->AddComponent<SpineCtrl>();
  ctrl->spine = MakeSkeleton<engine::SkeletonGraphic>(go);
  EXPECT_TRUE(ctrl->HasBone("arm"));
  EXPECT_FALSE(ctrl->HasBone("tail"));
  engine::BoneFollower* follower = ctrl->GetBoneFollower("arm");
  ASSERT_NE(follower, nullptr);
  // A second request must return the same follower, or each call would add another child to the
  // skeleton's object.
  EXPECT_EQ(ctrl->GetBoneFollower("arm"), follower);
  EXPECT_EQ(follower->gameObject()->name(), "arm");
  EXPECT_EQ(follower->transform()->parent(), go->transform());
  EXPECT_EQ(follower->transform()->localPosition(), (engine::Vector3{10, 0, 0}));
  EXPECT_EQ(ctrl->GetBoneFollower("tail"), nullptr);
  // Still one child: the repeated call and the unknown bone have added none.
  EXPECT_EQ(go->transform()->childCount(), 1);
}

TEST_F(SpineCtrlTest, PlaySampleClearAndDurations) {
  auto* go = engine::GameObject::Create("hero", true);
  auto* ctrl = go->AddComponent<SpineCtrl>();
  ctrl->spine = MakeSkeleton<engine::SkeletonGraphic>(go);
  ctrl->SetTimeScale(2);
  auto entry = ctrl->PlayAnim("wave", true);
  ASSERT_TRUE(entry);
  EXPECT_FLOAT_EQ(ctrl->spine->state()->timeScale, 2);
  // The length is that of the animation itself. Doubling the time scale does not halve it.
  EXPECT_FLOAT_EQ(ctrl->GetDuration("wave"), 2);
  EXPECT_FLOAT_EQ(ctrl->GetDuration("none"), 0);

  ctrl->Sample("wave", 0.25f);  // 0.5 s: the root turned 45°, frozen there
  engine::Skeleton* skeleton = ctrl->spine->skeleton();
  EXPECT_NEAR(skeleton->bones()[0].rotation, 45, 1e-4f);
  // One second of frames. If the animation were still running, the root would have turned on from
  // 45°.
  test.Step(8);
  EXPECT_NEAR(skeleton->bones()[0].rotation, 45, 1e-4f);

  // Clearing brings the bones back to their setup pose instead of leaving them in the last one
  // shown.
  ctrl->ClearAnim();
  test.Step();
  EXPECT_NEAR(skeleton->bones()[0].rotation, 0, 1e-4f);
  ctrl->SetColor({1, 1, 1, 0});
  test.Step();
  EXPECT_EQ(ctrl->spine->skeletonMesh()[0].color.a, 0);
}

TEST_F(SpineCtrlTest, SceneControlFindsItsSkeletonSamplesAndReadsDurationsWithoutPlaying) {
  auto* go = engine::GameObject::Create("unit");
  auto* ctrl = go->AddComponent<SpineCtrl3D>();
  auto* child = engine::GameObject::Create("body");
  child->transform()->SetParent(go->transform(), false);
  auto* skeleton = MakeSkeleton<engine::SkeletonAnimation>(child);
  // The control was given no skeleton. It has to find the one on its child, which is added after
  // it, so the check waits for a frame.
  test.Step();
  ASSERT_EQ(ctrl->spine.get(), skeleton);

  EXPECT_FLOAT_EQ(ctrl->GetDuration("wave"), 2);
  EXPECT_FALSE(skeleton->state()->GetCurrent(0));  // reading the duration started nothing

  // The pose is read before any frame runs, so Sample must apply it at once, and the frames after
  // it must not move it.
  ctrl->Sample("wave", 0.25f);
  EXPECT_NEAR(skeleton->skeleton()->bones()[0].rotation, 45, 1e-4f);
  test.Step(4);
  EXPECT_NEAR(skeleton->skeleton()->bones()[0].rotation, 45, 1e-4f);

  auto entry = ctrl->PlayAnim("grow", true);
  ASSERT_TRUE(entry);
  // Sample held the skeleton still. Playing has to set its clock going again at the normal rate.
  EXPECT_FLOAT_EQ(skeleton->state()->timeScale, 1);
  engine::LogCapture log;
  EXPECT_FALSE(ctrl->PlayAnim("fly", true));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no animation named fly"));
  // A name that does not exist is logged and returns nothing, while the animation already on the
  // track plays on.
  EXPECT_EQ(skeleton->state()->GetCurrent(0), entry);
}

}  // namespace
