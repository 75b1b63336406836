// Animations of UI objects: fades, tints, the pop-in, frame sequences of pictures and texts.
#include <cmath>

#include "animation/AlphaAnimation.h"
#include "animation/FrameSequences.h"
#include "animation/ScaleAnimation.h"
#include "animation/ShaderAnimation.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Transform.h"
#include "tests/animation/AnimationFixture.h"

using namespace animtest;
using namespace redoubt;

namespace {

using UiAnimationTest = AnimationTest;

// The pivot is in pixels of the w by h rectangle, not a fraction of it: {5, 5} in a picture 10
// wide means the middle. Sizes must fit the 64 by 64 texture.
std::shared_ptr<engine::Sprite> Picture(float w, float h, engine::Vector2 pivot) {
  return engine::Sprite::Create(engine::Texture2D::Create(64, 64), {0, 0, w, h}, pivot);
}

TEST_F(UiAnimationTest, AFadeUsesTheGroupBelowOrAddsOne) {
  auto* go = engine::GameObject::Create("panel", true);
  auto* child = engine::GameObject::Create("content", true);
  child->transform()->SetParent(go->transform(), false);
  auto* inner = child->AddComponent<engine::CanvasGroup>();
  auto* fade = go->AddComponent<AlphaAnimation>();
  // The direct call skips both clock and curve: 1 + (0 - 1) * 0.25 = 0.75, where the default curve
  // would have given about 0.62.
  fade->TweenPlayIntervarl(0.25f);
  EXPECT_FLOAT_EQ(inner->alpha(), 0.75f);  // from 1 to 0

  auto* bare = Make<AlphaAnimation>("bare");
  bare->from = 0;
  bare->to = 0.5f;
  // 0 + 0.5 * 1.5 = 0.75, beyond `to`. A clamped blend would stop at 0.5.
  bare->TweenPlayIntervarl(1.5f);  // the blend overshoots unclamped
  auto* added = bare->gameObject()->GetComponent<engine::CanvasGroup>();
  ASSERT_NE(added, nullptr);
  EXPECT_FLOAT_EQ(added->alpha(), 0.75f);
}

TEST_F(UiAnimationTest, ToolFadesShowAndHide) {
  auto* go = engine::GameObject::Create("dialog", true);
  go->SetActive(false);
  engine::TaskHandle show = AnimationTool::Run(AnimationTool::YieldShowObjectWithAlpha(go, 0.25f));
  // Run must already have switched the object on, as no step has been made yet.
  EXPECT_TRUE(go->activeSelf());
  // A fade of 0.25 s is only a few updates of 0.125 s; the limit of 20 ends the wait if the task
  // never completes.
  EXPECT_TRUE(test.StepUntil([&] { return show.done(); }, 20));
  EXPECT_FLOAT_EQ(go->GetComponent<engine::CanvasGroup>()->alpha(), 1);
  engine::TaskHandle hide = AnimationTool::Run(AnimationTool::YieldHideObjectWithAlpha(go, 0.25f));
  EXPECT_TRUE(test.StepUntil([&] { return hide.done(); }, 20));
  EXPECT_FALSE(go->activeSelf());
  EXPECT_FLOAT_EQ(go->GetComponent<engine::CanvasGroup>()->alpha(), 0);  // stays 0
  AnimationTool::Alpha(go, 1, 0.5f, 0.25f);
  // The third argument is the start alpha and the second the target.
  EXPECT_FLOAT_EQ(go->GetComponent<AlphaAnimation>()->from, 0.5f);
  // Three fades have run on this object by now, and they share one AlphaAnimation instead of
  // adding one each.
  EXPECT_EQ(go->GetComponents(AlphaAnimation::StaticClass()).size(), 1u);
  AnimationTool::Alpha(nullptr, 1, 0, 1);  // nothing
}

TEST_F(UiAnimationTest, ColourTweensClampAndReachEveryGraphicBelow) {
  auto* go = engine::GameObject::Create("button", true);
  auto* a = go->AddComponent<engine::Image>();
  auto* child = engine::GameObject::Create("icon", true);
  child->transform()->SetParent(go->transform(), false);
  auto* b = child->AddComponent<engine::Image>();
  auto* tint = go->AddComponent<ColorAnimation>();
  tint->from = {1, 1, 1, 1};
  tint->to = {0, 0, 0, 1};
  // Unlike the alpha fade, a colour blend is clamped: 2 counts as 1 and gives exactly `to`, where
  // an unclamped blend would give -1 per channel.
  tint->TweenPlayIntervarl(2);
  EXPECT_EQ(a->color(), (engine::Color{0, 0, 0, 1}));
  EXPECT_EQ(b->color(), (engine::Color{0, 0, 0, 1}));
  EXPECT_EQ(tint->sprite.size(), 2u);
  // The first tween filled `sprite` with both images. Emptying it makes the next call collect the
  // graphics again, which then finds only the button's own image. DestroyImmediate matters too:
  // the child must be gone before that call, with no frame in between.
  tint->ClearCache();
  engine::Object::DestroyImmediate(child);
  tint->TweenPlayIntervarl(0);
  EXPECT_EQ(tint->sprite.size(), 1u);
  EXPECT_EQ(a->color(), (engine::Color{1, 1, 1, 1}));
}

TEST_F(UiAnimationTest, PopupGrowsAndFadesInOnEveryShowAddingItsTweensOnce) {
  auto* go = engine::GameObject::Create("popup", true);
  go->AddComponent<PopupAnim>();
  // The popup adds its tweens itself, so they are looked up only after a frame has passed.
  test.Step();
  auto* scale = go->GetComponent<ScaleAnimation>();
  auto* alpha = go->GetComponent<AlphaAnimation>();
  ASSERT_TRUE(scale && alpha);
  EXPECT_FLOAT_EQ(scale->duration, 0.3f);
  // Four updates are enough for 0.3 s even if the first one shows clock 0: 0, 0.125, 0.25, and the
  // fourth is past the end.
  test.Step(4);
  EXPECT_EQ(go->transform()->localScale(), (engine::Vector3{1, 1, 1}));
  EXPECT_FLOAT_EQ(go->GetComponent<engine::CanvasGroup>()->alpha(), 1);
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_TRUE(scale->isPlaying && alpha->isPlaying);
  // No step has been made since the object was enabled, so alpha must be back at 0 at once;
  // otherwise the popup would flash at full opacity before fading in.
  EXPECT_FLOAT_EQ(go->GetComponent<engine::CanvasGroup>()->alpha(), 0);
  test.Step(4);
  // After two shows there is still one tween and one canvas group: the second show reuses what the
  // first added.
  EXPECT_EQ(go->GetComponents(ScaleAnimation::StaticClass()).size(), 1u);
  EXPECT_EQ(go->GetComponents(engine::CanvasGroup::StaticClass()).size(), 1u);
}

TEST_F(UiAnimationTest, ImageFramesTakeTheirSizeAndPivotAndKeepThePictureOutOfRange) {
  auto* go = engine::GameObject::Create("coin", true);
  auto* image = go->AddComponent<engine::Image>();
  auto* frames = go->AddComponent<ImageAnimation>();
  // The widths run from 10 to 14, so each frame has a different pivot fraction and a pivot left
  // over from another frame would be noticed.
  for (int i = 0; i < 5; ++i) frames->sprites.push_back(Picture(10 + static_cast<float>(i), 20, {5, 5}));
  frames->ShowFrame(2);
  EXPECT_EQ(image->sprite(), frames->sprites[2]);
  // The cast relies on the `true` passed to Create, which makes this a UI object with a
  // RectTransform.
  auto* rect = static_cast<engine::RectTransform*>(go->transform());
  // Frame 2 is 12 wide and 20 high, so the pixel pivot {5, 5} becomes 5 / 12 across and 5 / 20 =
  // 0.25 up.
  EXPECT_FLOAT_EQ(rect->pivot().x, 5.0f / 12);
  EXPECT_FLOAT_EQ(rect->pivot().y, 0.25f);
  engine::LogCapture log;
  // With five pictures the last valid frame is 4, so 5 is the first one outside.
  frames->ShowFrame(5);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "sprites out of size 5 5"));
  EXPECT_EQ(image->sprite(), frames->sprites[2]);
}

TEST_F(UiAnimationTest, SpriteAndTextFramesSkipPositionsOutsideTheirListsLoggingOnce) {
  auto* go = engine::GameObject::Create("torch");
  auto* renderer = go->AddComponent<engine::SpriteRenderer>();
  auto* frames = go->AddComponent<SpriteAnimation>();
  frames->sprites = {Picture(4, 4, {2, 2}), Picture(8, 8, {4, 4})};
  frames->ShowFrame(1);
  EXPECT_EQ(renderer->sprite(), frames->sprites[1]);
  engine::LogCapture log;
  frames->ShowFrame(2);
  frames->ShowFrame(-1);
  EXPECT_EQ(renderer->sprite(), frames->sprites[1]);
  // Both bad positions, one past the end and one negative, together leave a single error, so a
  // sequence stuck outside its list does not fill the log on every update.
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "SpriteAnimation frame"), 1);
}

TEST_F(UiAnimationTest, ClockAlignedTextsShowTheSameFrame) {
  // The object stays inactive during the setup, because auto-play starts on enable and needs the
  // texts, fps and alignment by then. The caller decides when each one is switched on.
  auto make = [](const char* name) {
    auto* go = engine::GameObject::Create(name, true);
    go->SetActive(false);
    go->AddComponent<TText>();
    auto* dots = go->AddComponent<TextAnimation>();
    dots->texts = {".", "..", "..."};
    dots->fps = 3;
    dots->clockAlign = true;
    dots->isAutoPlay = true;
    dots->isLoop = true;
    return dots;
  };
  TextAnimation* first = make("first");
  TextAnimation* second = make("second");
  test.Step(3);
  first->gameObject()->SetActive(true);
  test.Step(8);  // a second later
  second->gameObject()->SetActive(true);
  test.Step();
  EXPECT_EQ(first->currentFrame(), second->currentFrame());
  EXPECT_EQ(first->gameObject()->GetComponent<TText>()->text(), second->gameObject()->GetComponent<TText>()->text());

  auto* empty = Make<TextAnimation>("empty");
  empty->clockAlign = true;
  // Make returned an enabled object, so it is switched off and on to run the enable step again,
  // this time with clockAlign set and no texts.
  empty->gameObject()->SetActive(false);
  empty->gameObject()->SetActive(true);  // no frames: nothing to align, no division by 0
  EXPECT_FALSE(std::isnan(empty->fframe));
  EXPECT_FALSE(empty->isPlaying);
}

TEST_F(UiAnimationTest, ShaderTweensTakeTheImagesMaterialOnTheirFirstFrame) {
  auto* go = engine::GameObject::Create("mask", true);
  auto* image = go->AddComponent<engine::Image>();
  auto* shader = go->AddComponent<ShaderAnimation>();
  // The material is not taken when the component is added but on its first frame, so code that
  // needs `mat` has to wait for one.
  EXPECT_FALSE(shader->mat);
  test.Step();
  EXPECT_EQ(shader->mat, image->material());
}

}  // namespace
