// Cameras and transforms: projections both ways, rays, screen points in rects through a camera,
// Euler angles, world rotation and scale, inverse matrices and the changed flag.
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/input/RectTransformUtility.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

namespace {
// Checks the engine's space conversions by going out and back, or against positions worked out by
// hand. Each test starts its own TestEngine before it creates any object, then sets local poses,
// reads a world or screen value and compares it, usually here, one axis at a time and to within
// 0.001 by default. The camera tests fix the screen at 800 × 600 first, since the expected pixels
// depend on it. The transform tests build small parent chains, change one link and read again
// further down.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(CameraConversions, WorldAndScreenRoundTripForBothProjectionsAndViewports) {
  testkit::TestEngine te;
  Screen::SetSize(800, 600);
  GameObject* go = GameObject::Create("Main Camera");
  go->transform()->SetLocalPosition({1, 2, -10});
  go->transform()->SetLocalRotation(Quaternion::Euler(10, 20, 0));
  auto* cam = go->AddComponent<Camera>();
  for (bool ortho : {false, true}) {
    // The second viewport covers the right half of the width and half the height, so a conversion
    // that ignored the viewport's offset or size would fail there; with both projections that
    // makes four runs.
    for (Rect viewport : {Rect{0, 0, 1, 1}, Rect{0.5f, 0, 0.5f, 0.5f}}) {
      SCOPED_TRACE(ortho ? "orthographic" : "perspective");
      cam->orthographic = ortho;
      cam->SetRect(viewport);
      Vector3 world{3, -1, 5};
      Vector3 screen = cam->WorldToScreenPoint(world);
      ExpectNear(cam->ScreenToWorldPoint(screen), world);
      Ray ray = cam->ScreenPointToRay(screen.xy());
      // The ray passes through the point.
      float along = Vector3::Dot(world - ray.origin, ray.direction);
      // The dot product is a distance along the ray only while the direction has length 1, so this
      // checks that too.
      ExpectNear(ray.GetPoint(along), world);
    }
  }
  // The loop ends orthographic on the part viewport; the centre (400, 300) expected below needs
  // the whole screen again.
  cam->orthographic = false;
  cam->SetRect({0, 0, 1, 1});
  // The camera's own axis lands at the screen centre; the main camera is found by name.
  Vector3 ahead = go->transform()->position() + go->transform()->TransformDirection({0, 0, 7});
  ExpectNear(cam->WorldToScreenPoint(ahead), {400, 300, 7});
  GameObject::Create("Other")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), cam);
}

TEST(CameraConversions, ScreenPointsMeetRotatedRectsThroughACameraOrNot) {
  testkit::TestEngine te;
  Screen::SetSize(800, 600);
  GameObject* rectGo = GameObject::Create("panel", true);
  RectTransform* rt = rectGo->rectTransform();
  rt->SetLocalPosition({400, 300, 0});
  rt->SetLocalRotation(Quaternion::Euler(0, 0, 90));
  rt->SetLocalScale({2, 2, 2});
  Vector2 local;
  // Without a camera the screen is the world: (410, 300) is 10 px right, i.e. local −y after the turn.
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {410, 300}, nullptr, local));
  // Undoing the pose: the offset (10, 0) turned back by 90° is (0, −10), and halved by the scale
  // it is (0, −5).
  EXPECT_NEAR(local.x, 0, 1e-4);
  EXPECT_NEAR(local.y, -5, 1e-4);

  // A camera looking at a rect tilted away: the local point maps back to the same screen point.
  GameObject* camGo = GameObject::Create("cam");
  camGo->transform()->SetLocalPosition({0, 0, -20});
  auto* cam = camGo->AddComponent<Camera>();
  GameObject* tilted = GameObject::Create("tilted", true);
  tilted->transform()->SetLocalRotation(Quaternion::Euler(30, 0, 0));
  Vector2 screen{500, 380};
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*tilted->transform(), screen, cam, local));
  Vector3 back = cam->WorldToScreenPoint(tilted->transform()->TransformPoint(local));
  EXPECT_NEAR(back.x, screen.x, 1e-2);
  EXPECT_NEAR(back.y, screen.y, 1e-2);
  // Edge on: the ray never meets the plane.
  tilted->transform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
  camGo->transform()->SetLocalPosition({0, 0, -20});
  // Turned 90° about y, the rect lies in the plane x = 0, and the centre ray runs along z inside
  // that plane, so there is no single meeting point.
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*tilted->transform(), {400, 300}, cam, local));
}

TEST(TransformSpace, EulerAnglesRotationScaleAndInverseMatrix) {
  testkit::TestEngine te;
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child");
  child->transform()->SetParent(parent->transform(), false);
  parent->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 30));
  parent->transform()->SetLocalScale({2, 3, 1});
  parent->transform()->SetLocalPosition({5, 0, 0});
  child->transform()->SetLocalPosition({1, 1, 0});
  child->transform()->SetLocalEulerAngles({10, 250, 340});
  // Angles above 180 come back as they were set, not as −110 and −20.
  ExpectNear(child->transform()->localEulerAngles(), {10, 250, 340});
  child->transform()->SetEulerAngles({0, 0, 90});
  ExpectNear(child->transform()->eulerAngles(), {0, 0, 90});
  // The parent already turns by 30°, so a world angle of 90° leaves 60° for the child.
  ExpectNear(child->transform()->localEulerAngles(), {0, 0, 60});
  // Scales multiply axis by axis, with the child's 60° turn left out: its x axis, stretched by (2,
  // 3), would really measure about 2.78.
  ExpectNear(child->transform()->lossyScale(), {2, 3, 1});
  // A turned child under uneven scale is skewed, so its inverse cannot be put together from a
  // position, a rotation and a scale alone.
  Matrix4x4 toLocal = child->transform()->worldToLocalMatrix();
  Vector3 p{7, -3, 2};
  ExpectNear(toLocal.MultiplyPoint(child->transform()->TransformPoint(p)), p);
  ExpectNear(child->transform()->InverseTransformPoint(child->transform()->TransformPoint(p)), p);
  // A flattened axis maps to 0 rather than dividing by zero.
  parent->transform()->SetLocalScale({2, 0, 1});
  Vector3 flat = child->transform()->worldToLocalMatrix().MultiplyPoint({9, 9, 9});
  EXPECT_TRUE(std::isfinite(flat.x) && std::isfinite(flat.y) && std::isfinite(flat.z));
}

TEST(TransformSpace, TheChangedFlagReflectsAncestors) {
  testkit::TestEngine te;
  GameObject* root = GameObject::Create("root");
  GameObject* mid = GameObject::Create("mid");
  GameObject* leaf = GameObject::Create("leaf");
  mid->transform()->SetParent(root->transform(), false);
  leaf->transform()->SetParent(mid->transform(), false);
  Transform* t = leaf->transform();
  EXPECT_TRUE(t->hasChanged());  // new
  t->SetHasChanged(false);
  EXPECT_FALSE(t->hasChanged());
  root->transform()->SetLocalPosition({1, 0, 0});
  EXPECT_TRUE(t->hasChanged());
  t->SetHasChanged(false);
  EXPECT_FALSE(t->hasChanged());
  leaf->transform()->SetLocalScale({2, 2, 2});
  EXPECT_TRUE(t->hasChanged());
  t->SetHasChanged(false);
  GameObject* other = GameObject::Create("other");
  mid->transform()->SetParent(other->transform(), true);
  EXPECT_TRUE(t->hasChanged());
  t->SetHasChanged(false);
  t->SetHasChanged(true);  // set by hand
  EXPECT_TRUE(t->hasChanged());
}

// World matrices are kept between reads; every kind of change above must reach the next read.
TEST(TransformSpace, WorldPositionsFollowEveryChangeAboveAfterAnEarlierRead) {
  testkit::TestEngine te;
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  GameObject* c = GameObject::Create("c");
  b->transform()->SetParent(a->transform(), false);
  c->transform()->SetParent(b->transform(), false);
  c->transform()->SetLocalPosition({1, 0, 0});
  // This first read gives the kept matrix something to go stale; each step below changes one link
  // and reads c again.
  ExpectNear(c->transform()->position(), {1, 0, 0});
  a->transform()->SetLocalPosition({0, 5, 0});
  ExpectNear(c->transform()->position(), {1, 5, 0});
  b->transform()->SetLocalScale({3, 3, 3});
  ExpectNear(c->transform()->position(), {3, 5, 0});
  a->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
  // The scaled offset (3, 0) turns to (0, 3) and a stands at (0, 5), so c is at (0, 8).
  ExpectNear(c->transform()->position(), {0, 8, 0});
  GameObject* other = GameObject::Create("other");
  other->transform()->SetLocalPosition({-10, 0, 0});
  b->transform()->SetParent(other->transform(), false);
  // With false, b keeps its local values, the scale of 3 among them: −10 + 3 × 1 = −7. Nothing of
  // a's turn or lift remains.
  ExpectNear(c->transform()->position(), {-7, 0, 0});
  other->transform()->SetLocalPosition({-20, 0, 0});
  // Reading b before c matters: bringing b up to date must not make c look current as well.
  ExpectNear(b->transform()->position(), {-20, 0, 0});
  ExpectNear(c->transform()->position(), {-17, 0, 0});
}
