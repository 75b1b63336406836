// The tween components' value hooks, groups, the shake and the texture scrollers.
#include <cmath>

#include "animation/AnimGroup.h"
#include "animation/LineAnimation.h"
#include "animation/RotateAnimation.h"
#include "animation/ShaderAnimation.h"
#include "animation/UVAnimation.h"
#include "animation/ValueAnimation.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/RectTransform.h"
#include "engine/Transform.h"
#include "tests/animation/AnimationFixture.h"

using namespace animtest;
using namespace redoubt;
using engine::Vector3;

namespace {

using TweenComponentsTest = AnimationTest;

// Reaches 1.5 at half time and ends at −0.5, so it leaves the range 0 to 1 on both sides and shows
// whether a tween clamps.
std::shared_ptr<engine::AnimationCurve> Overshoot() {
  return std::make_shared<engine::AnimationCurve>(
      engine::AnimationCurve({{0, 0, 0, 0}, {0.5f, 1.5f, 0, 0}, {1, -0.5f, 0, 0}}));
}

TEST_F(TweenComponentsTest, ValuesAreClampedRotationsAreNot) {
  auto* value = Make<ValueAnimation>();
  value->from = 10;
  value->to = 20;
  value->SetAnimationCurve(Overshoot());
  auto* rotate = Make<RotateAnimation>();
  rotate->to = {0, 0, 100};
  rotate->SetAnimationCurve(Overshoot());
  // The hook receives the eased value, not the time, so the test applies the curve itself and
  // needs no clock. An eased 1.5 is cut to 1 for the value, giving 20, while the rotation goes on
  // to 1.5 · 100 = 150.
  value->TweenPlayIntervarl(value->Curve(0.5f));
  rotate->TweenPlayIntervarl(rotate->Curve(0.5f));
  EXPECT_FLOAT_EQ(value->cur, 20);
  EXPECT_FLOAT_EQ(rotate->tv3.z, 150);
  value->TweenPlayIntervarl(value->Curve(1));
  EXPECT_FLOAT_EQ(value->cur, 10);
  engine::Quaternion q = rotate->transform()->localRotation();
  // For a turn about z alone, twice the angle of (w, z) is the rotation in degrees. Only the value
  // tween was moved since, so this is still the 150 from above.
  EXPECT_NEAR(2 * std::atan2(q.z, q.w) * 180 / 3.14159265f, 150, 1e-3f);
}

TEST_F(TweenComponentsTest, LinesKeepTheirLockedAxes) {
  auto* line = Make<LineAnimation>();
  line->transform()->SetLocalPosition({5, 6, 7});
  line->from = {0, 0, 0};
  line->to = {10, 20, 30};
  line->TweenPlayIntervarl(0.5f);
  // With the default locks x and z keep the object's own 5 and 7, and only y moves, to half of 20.
  EXPECT_EQ(line->transform()->localPosition(), (Vector3{5, 10, 7}));
  EXPECT_FLOAT_EQ(line->to.z, 7);  // a lock writes the axis into both ends
  // The lock above replaced the authored 30 with 7, so the end has to be set again before z is
  // released.
  line->to.z = 30;
  line->isLockAxes = {1, 0, 0.5f};  // only exactly 1 locks
  line->TweenPlayIntervarl(1);
  EXPECT_EQ(line->transform()->localPosition(), (Vector3{5, 20, 30}));

  auto* go = engine::GameObject::Create("rt", true);
  auto* rt = go->AddComponent<RTLineAnimation>();
  // The cast relies on the second argument of Create, which gives the object a RectTransform.
  auto* rect = static_cast<engine::RectTransform*>(go->transform());
  rect->SetAnchoredPosition({3, 4});
  rt->isLockAxes = {0, 1, 0};
  rt->from = {0, 0, 0};
  rt->to = {8, 8, 0};
  rt->TweenPlayIntervarl(0.25f);
  // x is a quarter of 8. The locked y keeps its 4, although both ends of the line were set to
  // other values.
  EXPECT_EQ(rect->anchoredPosition(), (engine::Vector2{2, 4}));
}

TEST_F(TweenComponentsTest, BezierAndFantasyLines) {
  EXPECT_EQ(BezierLineAnimation::GetPointAtTime({0, 0, 0}, {1, 2, 0}, {2, 0, 0}, 0.5f), (Vector3{1, 1, 0}));
  auto* fantasy = Make<FantasyLineAnimation>();
  fantasy->isLockAxes = {0, 0, 0};
  fantasy->from = {0, 0, 0};
  fantasy->to = {100, 0, 0};
  fantasy->Play(0);
  fantasy->TweenPlayIntervarl(0.5f);
  EXPECT_EQ(fantasy->transform()->localPosition(), (Vector3{50, 0, 0}));  // the flat curve: a straight line
  fantasy->fantasyCurve = std::make_shared<engine::AnimationCurve>(
      engine::AnimationCurve({{0, 0, 0, 0}, {0.5f, 0.25f, 0, 0}, {1, 0, 0, 0}}));
  fantasy->TweenPlayIntervarl(0.5f);
  Vector3 p = fantasy->transform()->localPosition();
  EXPECT_NEAR(p.x, 50, 1e-4f);
  // The curve's value at the middle pushes the object sideways in proportion to the line: 0.25 ·
  // 100 = 25.
  EXPECT_NEAR(p.y, 25, 1e-4f);
}

TEST_F(TweenComponentsTest, HeadingIsSkippedForAFrameOfNoTime) {
  auto* fantasy = Make<FantasyLineAnimation>();
  fantasy->to = {100, 0, 0};
  fantasy->IsLineDirection = true;
  fantasy->Play(0);
  // With the time scale at 0 the object covers no distance in the frame. A heading worked out from
  // that would be 0/0 and put NaN into the rotation, so the rotation must stay as it was.
  engine::Time::SetTimeScale(0);
  test.Step();
  engine::Quaternion q = fantasy->transform()->localRotation();
  EXPECT_FALSE(std::isnan(q.z) || std::isnan(q.w));
  EXPECT_EQ(q, engine::Quaternion::identity());
  engine::Time::SetTimeScale(1);
  test.Step();
  q = fantasy->transform()->localRotation();
  EXPECT_FALSE(std::isnan(q.z));
  EXPECT_NE(q, engine::Quaternion::identity());  // the default curve rises: the object turns
}

TEST_F(TweenComponentsTest, ShaderPropertiesByKind) {
  auto* shader = Make<ShaderAnimation>();
  shader->TweenPlayIntervarl(0.5f);  // no material yet: nothing, no crash
  shader->mat = std::make_shared<engine::Material>("UI/TGUIGraphic");
  shader->shaderName = "_Amount";
  shader->fromF = 2;
  shader->toF = 4;
  shader->TweenPlayIntervarl(1.5f);
  // 2 + (4 − 2) · 1.5 = 5.
  EXPECT_FLOAT_EQ(shader->mat->GetFloat("_Amount"), 5);  // unclamped

  shader->animationType = ShaderAnimationType::Vector;
  shader->fromV = {0, 0, 2};
  shader->toV = {10, 10, 4};
  engine::Vector4 start = shader->VectorAt(0);
  EXPECT_EQ(start, (engine::Vector4{0, 0, 2, 0}));
  engine::Vector4 end = shader->VectorAt(1);
  EXPECT_NEAR(end.z, 4, 1e-5f);
  EXPECT_NEAR(shader->VectorAt(0.5f).x, 5, 1e-6f);
  for (float v : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) EXPECT_TRUE(std::isfinite(shader->VectorAt(v).z)) << v;
  shader->fromV = {0, 0, 0};  // the defaults: 1/0 inside the path
  for (float v : {0.0f, 0.5f, 1.0f}) EXPECT_TRUE(std::isfinite(shader->VectorAt(v).z)) << v;

  shader->animationType = ShaderAnimationType::Color;
  shader->TweenPlayIntervarl(2);
  EXPECT_EQ(shader->mat->GetColor("_Amount"), (engine::Color{0, 0, 0, 1}));  // clamped
}

TEST_F(TweenComponentsTest, MaterialTweensChangeOnlyTheRenderersOwnCopy) {
  auto* go = engine::GameObject::Create("quad");
  auto* renderer = go->AddComponent<engine::SpriteRenderer>();
  auto shared = std::make_shared<engine::Material>("Sprites/Default");
  // Other renderers may use this material too, so a tween has to write to the renderer's own copy
  // and leave this one as it is.
  renderer->SetSharedMaterial(shared);
  auto* uv = go->AddComponent<MatUVAnimation>();
  uv->uSpeed = 2;
  // These ends are deliberately out of line: the final offset is uSpeed times the full progress, 2
  // · 1 = 2, and from and to play no part in it.
  uv->from = 7;
  uv->to = -3;
  uv->duration = 0.5f;
  uv->Play(0);
  test.Step(10);
  EXPECT_FALSE(uv->isPlaying);
  EXPECT_EQ(renderer->material()->GetTextureOffset("_MainTex"), (engine::Vector2{2, 0}));
  EXPECT_EQ(shared->GetTextureOffset("_MainTex"), (engine::Vector2{0, 0}));

  auto* color = go->AddComponent<MatColorAnimation>();
  color->from = {1, 0, 0, 1};
  color->to = {0, 0, 1, 1};
  color->TweenPlayIntervarl(-1);
  // A progress of −1 is held at 0, which gives the starting colour.
  EXPECT_EQ(renderer->material()->GetColor("_Color"), (engine::Color{1, 0, 0, 1}));
}

TEST_F(TweenComponentsTest, GroupsPlayAndRevertTheirTweens) {
  auto* go = engine::GameObject::Create("group");
  auto* group = go->AddComponent<AnimGroup>();
  auto* a = Make<RecordingTween>("a");
  auto* b = Make<RecordingTween>("b");
  // The empty entry must be skipped by every call on the group below.
  group->anims = {a, b, nullptr};
  group->SetDelay(0.25f);
  group->SetDuration(0.5f);
  // Backward play starts at delay plus duration, 0.25 + 0.5 = 0.75, and shows the end value at
  // once. Two frames of 0.125 s pass without a new value, then the tween runs down to 0.
  group->Revert();
  EXPECT_FLOAT_EQ(a->fframe, 0.75f);  // from the end
  EXPECT_EQ(b->values, (std::vector<float>{1}));
  test.Step(2);
  EXPECT_EQ(b->values.size(), 1u);  // the delay comes first backward
  test.Step(10);
  EXPECT_FALSE(a->isPlaying);
  EXPECT_FLOAT_EQ(b->values.back(), 0);
  group->Play();
  // Revert had turned the tweens backward, so Play must set the direction again as well as start
  // them.
  EXPECT_TRUE(a->isClock && a->isPlaying);
  group->Stop(0);
  EXPECT_FALSE(a->isPlaying || b->isPlaying);
}

TEST_F(TweenComponentsTest, ShakeCountsUnscaledTimeObeysThePauseAndStopsExactly) {
  auto* shake = Make<ShakeAnimation>();
  shake->transform()->SetLocalPosition({1.5f, -2.25f, 3});
  shake->shakeRange = 2;
  // Two frames of 0.125 s per jump, so the 16 frames below hold about eight. The check asks for
  // seven, which leaves room for where the count begins.
  shake->shakeRate = 0.25f;
  shake->lookY = true;
  shake->Play();
  engine::Time::SetTimeScale(0);
  test.Step(2);
  Vector3 p = shake->transform()->localPosition();
  EXPECT_FLOAT_EQ(p.y, -2.25f);  // frozen axis
  EXPECT_LE(std::fabs(p.x - 1.5f), 2.0001f);  // within the range of the resting position
  int moves = 0;
  Vector3 last = p;
  for (int i = 0; i < 16; ++i) {
    test.Step();
    if (!(shake->transform()->localPosition() == last)) ++moves;
    last = shake->transform()->localPosition();
  }
  EXPECT_GE(moves, 7);  // a jump every two frames of unscaled time, though the game's clock stands still
  AnimationTool::isPaused = true;
  // Long enough for four jumps, so an unchanged position means the pause is obeyed even though the
  // shake ignores the time scale.
  test.Step(8);
  EXPECT_EQ(shake->transform()->localPosition(), last);
  AnimationTool::isPaused = false;
  engine::Time::SetTimeScale(1);
  shake->Stop();
  // Compared exactly: Stop has to restore the resting position itself, without any error left over
  // from the offsets.
  EXPECT_EQ(shake->transform()->localPosition(), (Vector3{1.5f, -2.25f, 3}));
}

TEST_F(TweenComponentsTest, OrvelRelaysTheClipsEnd) {
  auto* relay = Make<OrvelAnimation>();
  relay->FinishCallback();  // nothing set: nothing happens
  OrvelAnimation* seen = nullptr;
  relay->finishedCallBack = [&](OrvelAnimation* a) { seen = a; };
  relay->FinishCallback();
  // The callback is handed the relay that called it, so one handler can serve several objects.
  EXPECT_EQ(seen, relay);
}

TEST_F(TweenComponentsTest, UVAnimationScrollsWithGameTime) {
  auto* go = engine::GameObject::Create("belt");
  go->SetActive(false);
  go->AddComponent<engine::SpriteRenderer>()->SetSharedMaterial(std::make_shared<engine::Material>("Sprites/Default"));
  auto* uv = go->AddComponent<UVAnimation>();
  uv->uSpeed = 0.5f;
  uv->vSpeed = -2;
  // Activated last, once the material and both speeds are in place.
  go->SetActive(true);
  test.Step(8);
  auto offset = go->GetComponent<engine::SpriteRenderer>()->material()->GetTextureOffset("_MainTex");
  // Eight frames make one second, so each offset equals its speed. A negative speed scrolls the
  // other way, and −2 is not wrapped into 0 to 1.
  EXPECT_FLOAT_EQ(offset.x, 0.5f);
  EXPECT_FLOAT_EQ(offset.y, -2);
}

}  // namespace
