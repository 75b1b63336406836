// Followers: sizes with padding, transforms following a leader (under a scaled and turned parent
// too), visibility with the leader, one item per follower, and a rect following a target's local
// position.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "tests/testkit/TestKit.h"
#include "ui/layout/Followers.h"

using namespace engine;
using redoubt::UIChildSizeMgr;
using redoubt::UIChildTransformMgr;

namespace {
void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3);
  EXPECT_NEAR(a.y, b.y, 1e-3);
  EXPECT_NEAR(a.z, b.z, 1e-3);
}
}  // namespace

TEST(Followers, ABackgroundKeepsThePaddedSizeOfItsText) {
  testkit::TestEngine te;
  GameObject* text = GameObject::Create("text", true);
  text->rectTransform()->SetSizeDelta({200, 40});
  GameObject* bg = GameObject::Create("bg", true);
  auto* mgr = text->AddComponent<UIChildSizeMgr>();
  mgr->follows.push_back({bg->rectTransform(), {10, 10, 5, 5}, true, true});
  mgr->Resize();
  EXPECT_EQ(bg->rectTransform()->rect().size(), (Vector2{220, 50}));
  text->rectTransform()->SetSizeDelta({300, 60});
  EXPECT_EQ(bg->rectTransform()->rect().size(), (Vector2{320, 70}));
}

TEST(Followers, FollowersMoveWithTheLeaderUnderAnyParentAndShareOneItem) {
  testkit::TestEngine te;
  GameObject* leader = GameObject::Create("unit");
  auto* mgr = leader->AddComponent<UIChildTransformMgr>();
  GameObject* layer = GameObject::Create("layer");
  layer->transform()->SetLocalScale({2, 2, 2});
  layer->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
  GameObject* plate = GameObject::Create("plate");
  plate->transform()->SetParent(layer->transform(), false);
  plate->transform()->SetLocalPosition({3, 4, 0});
  mgr->KeepPosFollow(plate);
  mgr->KeepScaleFollow(plate);
  ASSERT_EQ(mgr->follows().size(), 1u);
  EXPECT_TRUE(mgr->follows()[0].followPosition && mgr->follows()[0].followScale);
  te.Step();
  ExpectNear(plate->transform()->localPosition(), {3, 4, 0});  // no jump at the first update
  Vector3 before = plate->transform()->position();
  leader->transform()->SetLocalPosition({10, 0, 0});
  te.Step();
  ExpectNear(plate->transform()->position(), before + Vector3{10, 0, 0});  // follows in world space
  plate->transform()->SetLocalPosition({0, 0, 0});
  te.Step();  // the leader did not move: no work, the follower stays
  ExpectNear(plate->transform()->localPosition(), {0, 0, 0});
  leader->SetActive(false);
  EXPECT_FALSE(plate->activeSelf());
  leader->SetActive(true);
  EXPECT_TRUE(plate->activeSelf());
  mgr->RemoveItem(plate);
  EXPECT_TRUE(mgr->follows().empty());
}

TEST(Followers, ARectFollowsItsTargetsLocalPositionPlusItsOffsetEveryFrame) {
  testkit::TestEngine te;
  GameObject* layer = GameObject::Create("layer");
  layer->transform()->SetLocalScale({2, 2, 2});
  GameObject* target = GameObject::Create("target");
  target->transform()->SetParent(layer->transform(), false);
  target->transform()->SetLocalPosition({5, 6, 0});
  GameObject* label = GameObject::Create("label", true);
  auto* f = label->AddComponent<redoubt::FollowGameObject>();
  f->offset = {1, 2, 3};
  te.Step();
  EXPECT_EQ(label->transform()->localPosition(), (Vector3{0, 0, 0}));  // no target yet
  f->target = target->transform();
  te.Step();
  EXPECT_EQ(label->transform()->localPosition(), (Vector3{6, 8, 3}));  // local to local: the scale is not applied
  target->transform()->SetLocalPosition({-5, 0, 0});
  te.Step();
  EXPECT_EQ(label->transform()->localPosition(), (Vector3{-4, 2, 3}));
  Object::DestroyImmediate(target);
  te.Step();
  EXPECT_EQ(label->transform()->localPosition(), (Vector3{-4, 2, 3}));  // stays where it was
}
