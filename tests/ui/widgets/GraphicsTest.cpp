// The kit's graphics: fill order, shared materials through the images, the rounded rectangle's
// fan, the empty and bare graphics, swipes and the circle layout.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "bind/LuaServer.h"
#include "engine/Application.h"
#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "engine/ObjectTemplate.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/UIFrame.h"
#include "startup/HostClasses.h"
#include "tests/testkit/TestKit.h"
#include "ui/layout/ReferGameObjects.h"
#include "ui/text/TEffectUtils.h"
#include "ui/widgets/TCircleCornerImage.h"
#include "ui/widgets/TGUIUtils.h"
#include "ui/widgets/TGraphic.h"
#include "ui/widgets/TRawImage.h"
#include "ui/widgets/TiledCircleLayOut.h"

using namespace engine;

namespace redoubt {
namespace {

// Checks the kit's image and layout components by building them under one canvas, stepping the
// engine and reading back the mesh, material, draw list or child positions. Child makes an object
// with a given rectangle under the root, and SpriteOf cuts sprites from one shared atlas, so
// images can end up in the same batch. Mesh and draw list results are read after a step, while
// material changes can be read at once. The later tests reach the same widgets through touch
// input, Lua scripts and JSON templates.
class KitGraphics : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(800, 600);
    root->AddComponent<Canvas>();
  }
  GameObject* Child(const char* name, Vector2 size) {
    GameObject* go = GameObject::Create(name, true);
    go->transform()->SetParent(root->transform(), false);
    go->rectTransform()->SetSizeDelta(size);
    return go;
  }
  // The sprite starts at the atlas corner, so its texture coordinates are simply pixels divided by
  // 256.
  std::shared_ptr<Sprite> SpriteOf(float w, float h) { return Sprite::Create(atlas, {0, 0, w, h}, {w / 2, h / 2}); }

  testkit::TestEngine te;
  // Members are initialised in the order they are declared, so the engine above is already running
  // when this object is created.
  GameObject* root = GameObject::Create("UIRoot", true);
  std::shared_ptr<Texture2D> atlas = std::make_shared<Texture2D>(256, 256);
};

}  // namespace

TEST_F(KitGraphics, XImageFillsThenMasksThenMirrors) {
  auto* img = Child("x", {100, 20})->AddComponent<TXImage>();
  img->SetSprite(SpriteOf(10, 10));
  img->selfMask = std::make_shared<Texture2D>(2, 2);
  img->SetFlipLR(true);
  te.Step();
  const MeshBuilder& mesh = img->mesh();
  // Two quads of six vertices: the drawn half and its mirror image. The second mirror further down
  // doubles them again, to 24.
  ASSERT_EQ(mesh.currentVertCount(), 12);
  // The mask coordinates were taken before mirroring: the mirrored right edge carries the left's.
  for (const UIVertex& v : mesh.vertices()) {
    // The rectangle runs from x -50 to 50. The mask coordinate goes from 0 to 1 across the left
    // half, so 1 lands on the seam at x 0, and the mirror carries the 0 of the left edge to the
    // right edge at 50.
    float expected = v.position.x == 0 ? 1.0f : 0.0f;  // the far edges came from the left edge
    EXPECT_EQ(v.uv1.x, expected) << "at x " << v.position.x;
  }
  img->SetFlipBT(true);
  te.Step();
  EXPECT_EQ(img->mesh().currentVertCount(), 24);
}

TEST_F(KitGraphics, ImagesShareTheirMaterialByNeeds) {
  auto alpha = std::make_shared<Texture2D>(4, 4);
  auto sprite = SpriteOf(10, 10);
  sprite->SetAlphaSplitTexture(alpha);
  auto* a = Child("a", {10, 10})->AddComponent<TXImage>();
  auto* b = Child("b", {10, 10})->AddComponent<TXImage>();
  auto* plain = Child("c", {10, 10})->AddComponent<TXImage>();
  a->SetSprite(sprite);
  b->SetSprite(sprite);
  EXPECT_EQ(a->alphaTex(), alpha) << "SetSprite takes the alpha-split texture";
  // Both images now need the same things, the same alpha texture and the same grey mode, and that
  // is what lets them share a material.
  a->ChangeGray(1);
  b->ChangeGray(1);
  te.Step();
  ASSERT_NE(a->ctrl.specialMaterial, nullptr);
  EXPECT_EQ(a->material(), b->material());
  EXPECT_TRUE(a->material()->IsKeywordEnabled("_GRAY"));
  EXPECT_EQ(plain->material(), TEffectUtils::DefaultGraphicMaterial()) << "no needs: the kit's default";
  EXPECT_EQ(plain->material()->shaderName(), "UI/TGUIGraphic");
  auto explicitMat = std::make_shared<Material>("UI/Own");
  plain->SetMaterial(explicitMat);
  EXPECT_EQ(plain->material(), explicitMat);

  // The draw list follows: a and b share one batch, c draws with its own material.
  te.Step();
  const auto& batches = UIFrame::Current()->drawList().canvases.at(0).batches;
  // The images a and b have four vertices each, so their shared batch holds 8.
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].material, a->material());
  EXPECT_EQ(batches[0].vertices.size(), 8u);
  EXPECT_EQ(batches[1].material, explicitMat);

  // This copy of the pointer keeps the object readable to the end of the test, so the release is
  // checked through IsDestroyed and not through the pointer's own lifetime.
  auto shared = a->material();
  a->gameObject()->SetActive(false);  // disabled: keeps its material
  te.Step();
  EXPECT_EQ(a->ctrl.specialMaterial->mat, shared);
  Object::Destroy(a->gameObject());
  // Destroy takes effect with the step, so each check comes after one. The image b still uses the
  // material here. It is destroyed only when b, its last user, has gone as well.
  te.Step();
  EXPECT_FALSE(shared->IsDestroyed());
  Object::Destroy(b->gameObject());
  te.Step();
  EXPECT_TRUE(shared->IsDestroyed());
}

TEST_F(KitGraphics, RawImageMasksAndGreys) {
  auto* raw = Child("raw", {40, 20})->AddComponent<TRawImage>();
  raw->SetTexture(std::make_shared<Texture2D>(8, 8));
  raw->selfMask = std::make_shared<Texture2D>(2, 2);
  te.Step();
  EXPECT_EQ(raw->mesh().GetVert(1).uv1, (Vector4{1, 1, 0, 0}));
  raw->ChangeGray(2);
  // Mode 2 has its own keyword, unlike mode 1 with _GRAY, and the new material is there without a
  // step.
  EXPECT_TRUE(raw->material()->IsKeywordEnabled("_GRAY2"));
  raw->ChangeGray(-1);
  // The self mask is still set, so a mask alone does not call for a special material: its
  // coordinates travel in the vertices.
  EXPECT_EQ(raw->material(), TEffectUtils::DefaultGraphicMaterial());
}

TEST_F(KitGraphics, BareAndEmptyGraphicsDrawNothing) {
  auto* g = Child("g", {10, 10})->AddComponent<TGraphic>();
  auto* e = Child("e", {10, 10})->AddComponent<TEmptyGraphic>();
  te.Step();
  EXPECT_EQ(g->mainTexture(), Graphic::whiteTexture());
  EXPECT_EQ(g->mesh().currentVertCount(), 0);
  EXPECT_EQ(e->mesh().currentVertCount(), 0);
  EXPECT_EQ(e->geometryBuilds(), 0u) << "no geometry update at all";
  // It draws nothing but can still be hit by pointer events.
  EXPECT_TRUE(e->raycastTarget);
  g->SetMaterial(std::make_shared<Material>("UI/Ignored"));
  // This graphic keeps the kit's default whatever material it is given, while a texture set on it
  // does take effect.
  EXPECT_EQ(g->material(), TEffectUtils::DefaultGraphicMaterial());
  auto tex = std::make_shared<Texture2D>(2, 2);
  g->SetTexture(tex);
  EXPECT_EQ(g->mainTexture(), tex);
  // A graphic without vertices adds no batch. The list read here is the one built by the step
  // above.
  EXPECT_TRUE(UIFrame::Current()->drawList().canvases.at(0).batches.empty());
}

TEST_F(KitGraphics, RoundedRectangleFans) {
  struct Case {
    unsigned smooth;
    float radius;
    int pointsPerCorner;
  } cases[] = {{4, 20, 7}, {0, 20, 1}, {1, 20, 2}, {4, 1000, 7}};
  for (const auto& c : cases) {
    auto* img = Child("round", {100, 60})->AddComponent<TCircleCornerImage>();
    img->SetSprite(SpriteOf(100, 60));
    img->smoothDelta = c.smooth;
    img->radius = c.radius;
    // The two values above are plain fields, so the mesh has to be marked for a rebuild by hand.
    img->SetVerticesDirty();
    te.Step();
    const MeshBuilder& m = img->mesh();
    int rim = 4 * c.pointsPerCorner;
    ASSERT_EQ(m.currentVertCount(), 1 + rim) << "smoothDelta " << c.smooth;
    ASSERT_EQ(m.currentIndexCount(), 3 * rim);
    EXPECT_EQ(m.GetVert(0).position, (Vector3{0, 0, 0}));
    // With radius 20 the first arc ends at (50, -10). With radius 1000 it is cut to 30, half of
    // the height 60, and the arc ends at (50, 0).
    float r = std::min(c.radius, 30.0f);  // clamped to half the shorter side
    // The first arc ends exactly at angle 0 of its centre (50 − r, −30 + r).
    Vector3 end = m.GetVert(c.pointsPerCorner).position;
    EXPECT_NEAR(end.x, 50, 1e-4);
    EXPECT_NEAR(end.y, -30 + r, 1e-4);
    auto idx = m.indices();
    // Each triangle is the centre, the next rim point, then the current one. The last triangle
    // wraps round to rim point 1, which closes the fan: (0, 1, 28) for seven points per corner.
    EXPECT_EQ((std::vector<uint32_t>{idx[0], idx[1], idx[2]}), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ((std::vector<uint32_t>(idx.end() - 3, idx.end())),
              (std::vector<uint32_t>{0, 1, static_cast<uint32_t>(rim)}));
    // Texture coordinates map the drawing rectangle onto the sprite's.
    EXPECT_NEAR(end.x, 50, 1e-4);
    // The point lies on the right edge of the drawing, so it takes the right edge of the sprite,
    // 100 of the atlas's 256 pixels.
    EXPECT_NEAR(m.GetVert(c.pointsPerCorner).uv0.x, 100.0f / 256, 1e-5);
    Object::DestroyImmediate(img->gameObject());
  }
}

TEST_F(KitGraphics, SwipeFiresPastATenthOfTheScreen) {
  auto* s = Child("swipe", {10, 10})->AddComponent<TSwipGraphic>();
  std::vector<Vector2> fired;
  s->SetSwipAction([&](Vector2 d) { fired.push_back(d); });
  // Calls the drag handlers directly, without an event system. It reads the direction on every
  // call, so after the switch to 1 further down the same lambda drags vertically.
  auto drag = [&](float from, float to) {
    PointerEventData e;
    e.position = s->direction == 0 ? Vector2{from, 0} : Vector2{0, from};
    s->OnBeginDrag(e);
    e.position = s->direction == 0 ? Vector2{to, 0} : Vector2{0, to};
    s->OnDrag(e);
    s->OnEndDrag(e);
  };
  // The distance has to be greater than the limit: 80 does not fire and 80.5 does.
  drag(100, 180);  // exactly 800 / 10
  EXPECT_TRUE(fired.empty());
  drag(100, 180.5f);
  drag(300, 100);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0], (Vector2{1, 0}));
  EXPECT_EQ(fired[1], (Vector2{-1, 0}));
  s->direction = 1;
  s->sensity = 0;  // reset to 10
  // The vertical limit comes from the height: 600 / 10 = 60, so 61 is just enough. The sensity of
  // 0 is replaced during the drag, before it could serve as a divisor.
  drag(0, 61);
  EXPECT_EQ(s->sensity, 10);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[2], (Vector2{0, 1}));
}

TEST_F(KitGraphics, AFingerSwipeReachesTheSwipeAreaThroughTheEventSystem) {
  GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  auto* area = Child("swipe", {800, 600})->AddComponent<TSwipGraphic>();
  std::vector<Vector2> fired;
  area->SetSwipAction([&](Vector2 d) { fired.push_back(d); });
  Input& in = te.engine().input();
  // One frame lets the new area be laid out before the first touch looks for it.
  te.Step();

  // The finger goes down at `from` and moves by `step` per frame `frames` times, then lifts. The drag
  // begins past the event system's 10 px threshold, at the first step, so the swipe is measured from
  // there: (frames - 1) × step against a tenth of the screen (80 px across, 60 px up).
  struct Case {
    const char* name;
    int direction;
    Vector2 from, step;
    int frames;
    std::vector<Vector2> expected;
  };
  const std::vector<Case> cases = {
      {"right, 100 px", 0, {300, 300}, {25, 0}, 5, {{1, 0}}},
      {"left, 100 px", 0, {500, 300}, {-25, 0}, 5, {{-1, 0}}},
      {"right, 75 px", 0, {300, 300}, {25, 0}, 4, {}},
      {"exactly a tenth", 0, {300, 300}, {20, 0}, 5, {}},
      {"up, 80 px", 1, {400, 200}, {0, 20}, 5, {{0, 1}}},
      {"up the other axis only", 0, {400, 200}, {0, 40}, 5, {}},
      {"down, 60 px: not past a tenth", 1, {400, 400}, {0, -20}, 4, {}},
      {"a tap", 0, {400, 300}, {0, 0}, 3, {}},
  };
  // All cases use the same area, so the fired list is cleared and the direction set again on each
  // pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fired.clear();
    area->direction = c.direction;
    Vector2 at = c.from;
    in.FeedTouch(0, TouchPhase::Began, at);
    // Every touch phase gets its own frame, since the event system works on what was fed since the
    // last step.
    te.Step();
    for (int i = 0; i < c.frames; ++i) {
      at = at + c.step;
      in.FeedTouch(0, TouchPhase::Moved, at);
      te.Step();
    }
    EXPECT_TRUE(fired.empty()) << "nothing before the finger lifts";
    in.FeedTouch(0, TouchPhase::Ended, at);
    te.Step();
    // A second step leaves one frame without a finger before the next case puts one down.
    te.Step();
    EXPECT_EQ(fired, c.expected);
  }
}

TEST_F(KitGraphics, ReleasingAReferenceTableMarksItOnce) {
  auto* table = Child("t", {1, 1})->AddComponent<ReferGameObjects>();
  // One entry is enough to make the table count as filled. Release then empties it and sets the
  // flag.
  table->monos.emplace_back(root);
  TGUIUtils::Release(table);
  EXPECT_TRUE(table->isDestroyed);
  EXPECT_EQ(table->Length(), 0);
  auto* empty = Child("u", {1, 1})->AddComponent<ReferGameObjects>();
  TGUIUtils::Release(empty);
  EXPECT_FALSE(empty->isDestroyed) << "no list: nothing to release";
  // The cast hands over a plain Object that is not a reference table. Nothing is checked
  // afterwards: the call only has to return.
  TGUIUtils::Release(static_cast<Object*>(root));
}

// The vector to be turned is 2 or 3 long while the target has length 1, so the results show that
// only the target's direction counts. From straight down to the right is a quarter turn: an eighth
// of a turn gives (√2, -√2), and 10 radians is cut off at the target. Negative angles turn the
// other way and end at the target's opposite. For exactly opposite vectors the axis is not
// determined, and the fifth case fixes it so that the result stays in the z = 0 plane. A zero
// vector stays zero.
TEST(RotateTowards, TurnsByTheAngleStopsAtTheTargetAndKeepsTheLength) {
  using V = Vector3;
  constexpr float kPi = std::numbers::pi_v<float>;
  struct Case {
    V from, to;
    float radians;
    V expected;
  } cases[] = {
      {{0, -2, 0}, {1, 0, 0}, kPi / 4, {std::sqrt(2.0f), -std::sqrt(2.0f), 0}},
      {{0, -2, 0}, {1, 0, 0}, 10, {2, 0, 0}},                                      // stops on the target
      {{0, -2, 0}, {1, 0, 0}, -kPi / 4, {-std::sqrt(2.0f), -std::sqrt(2.0f), 0}},  // turns away
      {{0, -2, 0}, {1, 0, 0}, -10, {-2, 0, 0}},                                    // at most to the opposite
      {{-3, 0, 0}, {1, 0, 0}, kPi / 2, {0, -3, 0}},                                // opposite: in the plane
      {{0, 0, 0}, {1, 0, 0}, 1, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    V r = TiledCircleLayOut::RotateTowards(c.from, c.to, c.radians);
    EXPECT_NEAR(r.x, c.expected.x, 1e-5) << c.radians;
    EXPECT_NEAR(r.y, c.expected.y, 1e-5) << c.radians;
    EXPECT_NEAR(r.z, c.expected.z, 1e-5) << c.radians;
    EXPECT_NEAR(r.magnitude(), c.from.magnitude(), 1e-5);
  }
}

TEST_F(KitGraphics, CircleLayoutFansTheActiveChildren) {
  GameObject* fan = Child("fan", {0, 0});
  // Kept inactive while the children are added, so that the layout run on enabling finds all of
  // them in place.
  fan->SetActive(false);
  auto* layout = fan->AddComponent<TiledCircleLayOut>();
  std::vector<Transform*> cards;
  for (int i = 0; i < 4; ++i) {
    GameObject* card = GameObject::Create("card");
    card->transform()->SetParent(fan->transform(), false);
    cards.push_back(card->transform());
  }
  cards[1]->gameObject()->SetActive(false);  // takes no place
  fan->SetActive(true);                      // lays out when enabled
  // Three active children stand 0.05 radians apart on a circle of radius 200 whose centre is
  // straight above the origin. The middle one sits at the origin, and its neighbours are about 10
  // to the side and 0.25 up. The first child is the one on the right.
  const float s = std::sin(0.05f) * 200, h = 200 - std::cos(0.05f) * 200;
  EXPECT_NEAR(cards[0]->localPosition().x, s, 1e-3);
  EXPECT_NEAR(cards[0]->localPosition().y, h, 1e-3);
  EXPECT_NEAR(cards[2]->localPosition().x, 0, 1e-4);
  EXPECT_NEAR(cards[2]->localPosition().y, 0, 1e-4);
  EXPECT_NEAR(cards[3]->localPosition().x, -s, 1e-3);
  EXPECT_NEAR(cards[3]->localPosition().y, h, 1e-3);

  // One child sits at the origin; a zero direction puts every child there.
  cards[0]->gameObject()->SetActive(false);
  cards[3]->gameObject()->SetActive(false);
  // Moved away first, so that ending at the origin proves the layout placed it.
  cards[2]->SetLocalPosition({5, 5, 0});
  // Called by hand, because the checks below need the new positions without a step.
  layout->ReLayout();
  EXPECT_NEAR(cards[2]->localPosition().magnitude(), 0, 1e-4);
  cards[0]->gameObject()->SetActive(true);
  layout->toCenter = {0, 0};
  layout->ReLayout();
  EXPECT_EQ(cards[0]->localPosition(), (Vector3{0, 0, 0}));
  // A centre to the right turns the others toward "down".
  layout->toCenter = {1, 0};
  // With three active children again, card 2 is back in the middle and stays at the origin. The
  // fan is the earlier one turned a quarter clockwise: card 0 goes from about (10, 0.25) to about
  // (0.25, -10).
  cards[3]->gameObject()->SetActive(true);
  layout->ReLayout();
  EXPECT_NEAR(cards[2]->localPosition().x, 0, 1e-3);
  EXPECT_NEAR(cards[0]->localPosition().y, -s, 1e-2);
}

TEST_F(KitGraphics, ScriptsSeeTheWidgetsAsDeclared) {
  // The class lists have to be installed before Init so that the server can offer these classes to
  // scripts.
  InstallClassLists();
  // A local, so the server is gone before the fixture's engine is torn down.
  bind::LuaServer lua;
  lua.Init();
  // Reading the write-only callback may either raise an error or give nil, and pcall accepts both.
  // The padding shrinks the mask's rectangle by opposite sides added together: 1 + 3 = 4 in width
  // and 2 + 4 = 6 in height. The classes expected to be nil at the end are hidden from scripts
  // only: the template test below creates two of them by name.
  EXPECT_TRUE(lua.RunString(R"LUA(
    local img = GameObject("x"):AddComponent(TXImage)
    img:ChangeGray(1)
    assert(img.material:IsKeywordEnabled("_GRAY"))
    img.flipLR = true
    assert(img.flipLR and not img.flipBT)
    local t = GameObject("t"):AddComponent(TImage)
    t.onSpriteLoaded = function() end
    local ok, v = pcall(function() return t.onSpriteLoaded end)
    assert(not ok or v == nil, "onSpriteLoaded is write-only")
    TImage.ClearCache()
    assert(t.spriteName == "" and t.isUseMultiLanguage == false)
    local raw = GameObject("r"):AddComponent(TRawImage)
    raw:ChangeGray(2)
    assert(raw.material:IsKeywordEnabled("_GRAY2"))
    local dial = GameObject("d"):AddComponent(TXImage)
    dial.type = Image.Type.Filled
    dial.fillMethod = Image.FillMethod.Radial180
    dial.fillOrigin = Image.Origin180.Top
    dial.fillClockwise = false
    assert(dial.fillMethod == 3 and dial.fillOrigin == 2 and not dial.fillClockwise)
    assert(Image.Origin360.Left == 3 and Image.Origin90.BottomRight == 3)
    local viewport = GameObject.Find("UIRoot"):AddComponent(RectMask2D)
    viewport.padding = Vector4(1, 2, 3, 4)
    assert(viewport.padding == Vector4(1, 2, 3, 4))
    local r = viewport.rectTransform.rect
    assert(viewport.canvasRect.width == r.width - 4 and viewport.canvasRect.height == r.height - 6)
    viewport.enabled = false
    local swipe = GameObject("s"):AddComponent(TSwipGraphic)
    assert(swipe.sensity == 10 and swipe.direction == 0)
    assert(TCircleCornerImage == nil and TGraphic == nil and TiledCircleLayOut == nil, "host-only classes")
  )LUA", "=test")) << lua.lastError();
}

TEST_F(KitGraphics, TemplatesWithTheWidgetsRoundTrip) {
  // Templates name their components by class, so the lists have to be installed before the text is
  // parsed.
  InstallClassLists();
  std::string error;
  auto tpl = ObjectTemplate::Parse(R"({"format":"redoubt-template","version":1,"root":{"name":"Card","rect":true,
    "components":[{"class":"TiledCircleLayOut","values":{"radius":150,"offset":30,"toCenter":[0,1]}}],
    "children":[
      {"name":"face","rect":true,"components":[{"class":"TCircleCornerImage","values":{"smoothDelta":2,"radius":12,"flipLR":true}}]},
      {"name":"photo","rect":true,"components":[{"class":"TRawImage","values":{"uvRect":[0,0,0.5,1]}}]},
      {"name":"hit","rect":true,"components":[{"class":"TSwipGraphic","values":{"direction":1,"sensity":4}}]},
      {"name":"icon","rect":true,"components":[{"class":"TImage","values":{"isUseMultiLanguage":false,"color":"#ff000080","editorSpriteName":"flag"}}]},
      {"name":"viewport","rect":true,"components":[{"class":"RectMask2D","values":{"padding":[4,0,4,2]}}],
       "children":[{"name":"dial","rect":true,"components":[{"class":"TXImage","values":{"type":3,"fillMethod":4,
                    "fillOrigin":2,"fillClockwise":false,"fillAmount":0.25}}]}]}]}})",
                                   "card", [](std::string_view, const ClassInfo&) { return nullptr; }, &error);
  ASSERT_NE(tpl, nullptr) << error;
  // The first round checks the template parsed from the text and the second the one captured from
  // the first copy, so every value below has to survive both parsing and capturing.
  for (int round = 0; round < 2; ++round) {
    GameObject* card = tpl->Instantiate(root->transform());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetComponent<TiledCircleLayOut>()->radius, 150);
    auto* face = card->transform()->Find("face")->gameObject()->GetComponent<TCircleCornerImage>();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->smoothDelta, 2u);
    EXPECT_EQ(face->radius, 12);
    EXPECT_TRUE(face->flipLR());
    EXPECT_EQ(card->transform()->Find("photo")->gameObject()->GetComponent<TRawImage>()->uvRect(), (Rect{0, 0, 0.5f, 1}));
    EXPECT_EQ(card->transform()->Find("hit")->gameObject()->GetComponent<TSwipGraphic>()->sensity, 4);
    auto* icon = card->transform()->Find("icon")->gameObject()->GetComponent<TImage>();
    // The last two hex digits of #ff000080 are the alpha: 80 is 128, so 128 / 255.
    EXPECT_EQ(icon->color().a, 128.0f / 255);
    EXPECT_EQ(icon->editorSpriteName, "flag") << "authored, though scripts do not see it";
    Transform* viewport = card->transform()->Find("viewport");
    EXPECT_EQ(viewport->gameObject()->GetComponent<RectMask2D>()->padding(), (Vector4{4, 0, 4, 2}));
    auto* dial = viewport->Find("dial")->gameObject()->GetComponent<TXImage>();
    // Enumerations are stored as numbers: method 4 reads back as Radial360, and origin 2 is its
    // top.
    EXPECT_EQ(dial->fillMethod(), Image::Radial360);
    EXPECT_EQ(dial->fillOrigin(), Image::Top360);
    EXPECT_FALSE(dial->fillClockwise());
    EXPECT_EQ(dial->fillAmount(), 0.25f);
    // Replaces the template for the next round. The capture made in the last round is only checked
    // for being there.
    tpl = ObjectTemplate::Capture(*card, &error);  // the copy, captured again, gives the same
    ASSERT_NE(tpl, nullptr) << error;
  }
}

}  // namespace redoubt
