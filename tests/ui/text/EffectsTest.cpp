// Mesh effects as tables of vertex rules, and the shared materials' life.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Image.h"
#include "tests/testkit/TestKit.h"
#include "ui/text/ShaderNameIDCache.h"
#include "ui/text/TEffectUtils.h"
#include "ui/text/TGUIController.h"

using namespace engine;
using redoubt::GUIMaterialData;
using redoubt::TEffectUtils;
using redoubt::TGUIController;

namespace {

// A quad (two triangles) over (x0, y0)–(x1, y1) in white.
void Quad(MeshBuilder& vh, float x0, float y0, float x1, float y1) {
  // White corners let later checks tell untouched vertices from recoloured ones.
  AddQuad(vh, {x0, y0, x1, y1}, {0, 0, 1, 1}, {255, 255, 255, 255});
}

// The stream has one vertex per index, so a quad yields six entries instead of four. The counts
// and offsets in the tests below build on that.
std::vector<UIVertex> Stream(const MeshBuilder& vh) {
  std::vector<UIVertex> out;
  vh.ReadStream(out);
  return out;
}

class Effects : public ::testing::Test {
 protected:
  testkit::TestEngine te;
  GameObject* go = GameObject::Create("text", true);
};

}  // namespace

TEST_F(Effects, ShadowAlphaIsNeverZero) {
  // The shadow's alpha is the product of both alphas over 255, cut to a whole number and raised to
  // at least 1: 200 × 100 / 255 = 78.4 gives 78, and 0 × 255 gives 1.
  struct Case {
    uint8_t shadowA, vertexA, expected;
  } cases[] = {{0, 255, 1}, {255, 0, 1}, {0, 0, 1}, {128, 128, 64}, {255, 255, 255}, {200, 100, 78}};
  for (const auto& c : cases) {
    std::vector<UIVertex> verts(3);
    for (auto& v : verts) {
      v.color = {10, 20, 30, c.vertexA};
      v.position = {1, 2, 3};
    }
    // Covers vertices 0 up to 3 and shifts the shadow by (2, -1), so (1, 2, 3) becomes (3, 1, 3).
    TEffectUtils::ApplyShadowZeroAlloc(verts, {9, 8, 7, c.shadowA}, 0, 3, 2, -1);
    // The list doubles: three shadow vertices in front, then the three originals.
    ASSERT_EQ(verts.size(), 6u);
    EXPECT_EQ(verts[0].color, (Color32{9, 8, 7, c.expected})) << int(c.shadowA) << " × " << int(c.vertexA);
    EXPECT_EQ(verts[0].position, (Vector3{3, 1, 3}));
    EXPECT_EQ(verts[0].normal, (Vector3{0, 0, 0}));
    EXPECT_EQ(verts[5].color, (Color32{10, 20, 30, c.vertexA})) << "the unchanged copy follows";
  }
}

TEST_F(Effects, OutlineRingsComeInTheFixedOffsetOrder) {
  // The ring count is the width cut to a whole number, so 2.9 gives 2 and 0.5 gives none. The huge
  // width checks the cap, which bounds the size of the mesh.
  struct Case {
    float width;
    int rings;
  } cases[] = {{0.5f, 0}, {1, 1}, {2, 2}, {2.9f, 2}, {1000, TEffectUtils::kMaxOutlineRings}};
  // Diagonals first, then left, down, right and up. Each ring multiplies these by its number, so
  // pass 0 of ring 2 moves the quad by (2, 2).
  const Vector2 order[8] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  for (const auto& c : cases) {
    MeshBuilder vh;
    Quad(vh, 0, 0, 10, 10);
    TEffectUtils::ApplyOutLine(go, vh, {0, 0, 0, 1}, c.width, 0);
    const int n = 6;
    auto out = Stream(vh);
    // Eight shifted copies per ring plus the original: width 2 gives 6 × 17 = 102 vertices.
    ASSERT_EQ(static_cast<int>(out.size()), n * (8 * c.rings + 1)) << "width " << c.width;
    for (int ring = 1; ring <= c.rings; ++ring)
      for (int k = 0; k < 8; ++k) {
        // Start of one pass in the stream; ring 2, pass 3 begins at (8 + 3) × 6 = 66.
        const UIVertex& first = out[static_cast<size_t>(((ring - 1) * 8 + k) * n)];
        EXPECT_EQ(first.position.xy(), (order[k] * static_cast<float>(ring) + Vector2{0, 10}))
            << "ring " << ring << " pass " << k;  // the quad's first vertex is its upper left (0, 10)
        EXPECT_EQ(first.color, (Color32{0, 0, 0, 255}));
      }
    // Later triangles draw over earlier ones, so the original must end the stream to stay visible
    // on top of its outline.
    EXPECT_EQ(out[out.size() - n].position, (Vector3{0, 10, 0})) << "the original comes last";
    EXPECT_EQ(out.back().color, (Color32{255, 255, 255, 255}));
  }
}

TEST_F(Effects, GradientReplacesColoursTopToBottom) {
  MeshBuilder vh;
  Quad(vh, 0, -5, 10, 15);
  // Lies inside the first quad's height. The blend is measured over the whole mesh, from -5 to 15;
  // measured per quad, y = 0 would get the plain bottom colour.
  Quad(vh, 0, 0, 10, 5);
  TEffectUtils::ApplyGradientColor(go, vh, {1, 0, 0, 1}, {0, 0, 1, 0.5f});
  for (const UIVertex& v : Stream(vh)) {
    if (v.position.y == 15) {
      EXPECT_EQ(v.color, (Color32{255, 0, 0, 255}));
    } else if (v.position.y == -5) {
      // The bottom alpha 0.5 becomes 127.5, which rounds up to 128.
      EXPECT_EQ(v.color, (Color32{0, 0, 255, 128}));
    } else if (v.position.y == 0) {
      // A quarter of the way up, (0 + 5) / 20: red 63.75 rounds to 64, blue 191.25 to 191, and
      // alpha 0.625 × 255 = 159.4 to 159.
      EXPECT_EQ(v.color, (Color32{64, 0, 191, 159}));  // h = 0.25
    }
  }
  // A mesh on one line (only spaces) takes the bottom colour instead of NaN.
  MeshBuilder flat;
  Quad(flat, 0, 3, 10, 3);
  // The height is zero, so dividing by it would be 0 / 0.
  TEffectUtils::ApplyGradientColor(go, flat, {1, 0, 0, 1}, {0, 1, 0, 1});
  for (const UIVertex& v : Stream(flat)) EXPECT_EQ(v.color, (Color32{0, 255, 0, 255}));
}

TEST_F(Effects, PicMaskSpansTheMeshAndSurvivesAZeroSide) {
  MeshBuilder vh;
  // The second UV set runs from 0 to 1 across the bounds, here (x + 10) / 40 and y / 20.
  Quad(vh, -10, 0, 30, 20);
  TEffectUtils::ApplyPicMask(go, vh);
  auto out = Stream(vh);
  EXPECT_EQ(out[0].uv1, (Vector4{0, 1, 0, 0}));  // upper left
  EXPECT_EQ(out[2].uv1, (Vector4{1, 0, 0, 0}));  // lower right
  EXPECT_EQ(out[0].color, (Color32{255, 255, 255, 255}));
  MeshBuilder line;
  // Both sides at x = 5, so the width that x is divided by is zero.
  Quad(line, 5, 0, 5, 20);
  TEffectUtils::ApplyPicMask(go, line);
  for (const UIVertex& v : Stream(line)) EXPECT_FALSE(std::isnan(v.uv1.x)) << "zero width";
}

TEST_F(Effects, MirroringDoublesTheMeshAndKeepsTheNearEdge) {
  auto* rt = go->rectTransform();
  rt->SetSizeDelta({100, 40});  // rect x −50..50, pivot 0.5
  MeshBuilder vh;
  // Fills the rect exactly, so the bounds must be the same again after squeezing and mirroring.
  Quad(vh, -50, -20, 50, 20);
  TEffectUtils::AddFlipLR(rt, vh);
  auto out = Stream(vh);
  ASSERT_EQ(out.size(), 12u);
  // Squeezed into −50..0, mirrored about 0 into 0..50, appended in reverse order.
  EXPECT_EQ(out[0].position.x, -50);
  // Squeezing maps x to (x - 50) / 2, which takes the right edge from 50 to 0.
  EXPECT_EQ(out[1].position.x, 0);
  // The constants cancel, leaving the negated x of vertex 5. Entry i of the original pairs with
  // entry 11 - i; mirroring turns the winding of a triangle round, and the reversed order turns it
  // back.
  EXPECT_EQ(out[6].position.x, 100 - out[5].position.x - 50 * 2 + 0);  // mirror of the last original
  EXPECT_EQ(out[11].position.x, 50) << "mirror of the first vertex";
  EXPECT_EQ(TEffectUtils::GetRect(out), (Rect{-50, -20, 100, 40}));

  MeshBuilder bt;
  Quad(bt, -50, -20, 50, 20);
  TEffectUtils::AddFlipBT(rt, bt);
  auto up = Stream(bt);
  ASSERT_EQ(up.size(), 12u);
  EXPECT_EQ(TEffectUtils::GetRect(up), (Rect{-50, -20, 100, 40}));
  // The same squeeze on y, (y - 20) / 2, takes the top from 20 to 0; the mirrored half fills the
  // space above.
  EXPECT_EQ(up[0].position.y, 0) << "the upper edge squeezed to the middle";
}

TEST_F(Effects, NothingHappensOnAnObjectThatIsNotActiveItself) {
  go->SetActive(false);
  MeshBuilder vh;
  Quad(vh, 0, 0, 10, 10);
  TEffectUtils::ApplyOutLine(go, vh, {0, 0, 0, 1}, 2, 0);
  TEffectUtils::ApplyShadow(go, vh, {0, 0, 0, 1}, 1, 1);
  TEffectUtils::ApplyGradientColor(go, vh, {1, 0, 0, 1}, {0, 0, 1, 1});
  // Gets no game object, so the active check has to go through the transform.
  TEffectUtils::AddFlipLR(go->rectTransform(), vh);
  auto out = Stream(vh);
  // Outline, shadow or flip would each have added vertices. The gradient keeps the count, which is
  // why the colour is checked too.
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0].color, (Color32{255, 255, 255, 255}));
  // An empty rect list gives the inverted rectangle of the starting extremes.
  EXPECT_LT(TEffectUtils::GetRect({}).width, 0);
}

TEST_F(Effects, SharedMaterialsLiveFromFirstAcquisitionToLastRelease) {
  auto alpha = std::make_shared<Texture2D>(2, 2);
  GameObject* other = GameObject::Create("other");
  // With no texture, no flag and -1 for grey there is nothing special to draw, so no material is
  // made.
  EXPECT_EQ(TEffectUtils::GetGraphicMaterial(go, nullptr, nullptr, -1, nullptr, false, nullptr), nullptr);

  auto a = TEffectUtils::GetGraphicMaterial(go, alpha, nullptr, 1, nullptr, false, nullptr);
  // Same inputs from another object: it shares the entry and is recorded as a second user.
  auto b = TEffectUtils::GetGraphicMaterial(other, alpha, nullptr, 1, nullptr, false, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // The key joins the textures' instance ids, the grey mode and the flag. A missing texture counts
  // as 0, and the flag is written with a capital.
  EXPECT_EQ(a->id, std::to_string(alpha->GetInstanceID()) + "_0_0_1_False_0");
  EXPECT_EQ(a->mat->shaderName(), "UI/TGUIGraphic");
  EXPECT_TRUE(a->mat->IsKeywordEnabled("_ALPHASPLIT"));
  EXPECT_TRUE(a->mat->IsKeywordEnabled("_GRAY"));
  EXPECT_FALSE(a->mat->IsKeywordEnabled("_GRAY2"));
  EXPECT_EQ(a->mat->GetTexture("_AlphaTex"), alpha);

  // The flag selects the font shader. One texture serves as both main texture and self mask, which
  // is enough to check that each is wired up.
  auto sdf = TEffectUtils::GetGraphicMaterial(go, nullptr, nullptr, 2, alpha, true, alpha);
  EXPECT_EQ(sdf->mat->shaderName(), "UI/TGUIGraphic_Font");
  EXPECT_TRUE(sdf->mat->IsKeywordEnabled("_GRAY2"));
  EXPECT_TRUE(sdf->mat->IsKeywordEnabled("_SELF_MASK"));
  EXPECT_EQ(sdf->mat->GetTexture("_MainTex"), alpha);
  // Counts distinct keys, not users: a and b are one entry.
  EXPECT_EQ(TEffectUtils::managedMaterialCount(), 2u);

  TEffectUtils::ClearMaterial(go, a);
  EXPECT_FALSE(a->mat->IsDestroyed());
  // Users are tracked by object, so releasing twice cannot use up the other object's share.
  TEffectUtils::ClearMaterial(go, a);  // a second release by the same object finds no entry of it
  EXPECT_FALSE(a->mat->IsDestroyed());
  TEffectUtils::ClearMaterial(other, b);
  EXPECT_TRUE(a->mat->IsDestroyed());
  TEffectUtils::ClearMaterial(other, b);  // gone: ignored
  TEffectUtils::ClearMaterial(other, nullptr);
  // Only the font material, never released by go, is left.
  EXPECT_EQ(TEffectUtils::managedMaterialCount(), 1u);
}

TEST(EffectsHome, TheCacheBelongsToOneEngine) {
  // Outlives both engines, so its instance id, and with it the key, is the same in each.
  auto alpha = std::make_shared<Texture2D>(2, 2);
  std::shared_ptr<GUIMaterialData> first;
  std::shared_ptr<Material> defaultBefore;
  {
    testkit::TestEngine te;
    first = TEffectUtils::GetGraphicMaterial(GameObject::Create("o"), alpha, nullptr, 1, nullptr, false, nullptr);
    defaultBefore = TEffectUtils::DefaultGraphicMaterial();
    EXPECT_EQ(TEffectUtils::managedMaterialCount(), 1u);
  }
  testkit::TestEngine next;  // a restart: a fresh cache and fresh defaults
  EXPECT_EQ(TEffectUtils::managedMaterialCount(), 0u);
  EXPECT_NE(TEffectUtils::DefaultGraphicMaterial(), defaultBefore);
  GameObject* user = GameObject::Create("o");
  auto again = TEffectUtils::GetGraphicMaterial(user, alpha, nullptr, 1, nullptr, false, nullptr);
  // Holding first keeps its address from being reused, so a different pointer really means a new
  // entry.
  EXPECT_NE(again, first);
  EXPECT_EQ(again->id, first->id) << "the same inputs, the same key";
  // A release of the last engine's material leaves this engine's entry of the same key alone.
  TEffectUtils::ClearMaterial(user, first);
  // The user does hold an entry under this key, so matching a release by key alone would have
  // destroyed the new material.
  EXPECT_FALSE(again->mat->IsDestroyed());
  EXPECT_EQ(TEffectUtils::managedMaterialCount(), 1u);
  TEffectUtils::ClearMaterial(user, again);
  EXPECT_TRUE(again->mat->IsDestroyed());
}

TEST_F(Effects, PropertyIdsAreAskedOncePerName) {
  // Only the difference is compared, as lookups made earlier are already in the counter.
  uint64_t before = Shader::propertyLookups();
  int id = redoubt::ShaderNameIDCache::GetID("_SomeUiProperty");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(redoubt::ShaderNameIDCache::GetID("_SomeUiProperty"), id);
  EXPECT_EQ(Shader::propertyLookups() - before, 1u);
  // Asks Shader directly, so it comes after the count has been checked.
  EXPECT_EQ(id, Shader::PropertyToID("_SomeUiProperty"));
}

namespace {
// A bare graphic that owns a controller and counts how often it announces a new material.
class ProbeGraphic : public Graphic {
  REDOUBT_CLASS(ProbeGraphic, Graphic)
 public:
  template <class D>
  static void Declare(D&) {}
  // The callback captures this, which is fine for its lifetime because the controller holding it
  // is a member of the same object.
  ProbeGraphic() { ctrl.UpdateMatEvent = [this] { ++materialEvents; }; }
  TGUIController ctrl{this};
  int materialEvents = 0;
};
}  // namespace

TEST_F(Effects, ControllerReacquiresOnEveryChangeOfItsNeeds) {
  auto* g = go->AddComponent<ProbeGraphic>();
  auto alpha = std::make_shared<Texture2D>(2, 2);
  // Nothing special is needed yet, so the controller takes no material and raises no event.
  g->ctrl.OnOwnerCreated(nullptr);
  EXPECT_EQ(g->ctrl.specialMaterial, nullptr);
  EXPECT_EQ(g->materialEvents, 0);
  g->ctrl.ChangeAlphaTex(alpha, nullptr);
  ASSERT_NE(g->ctrl.specialMaterial, nullptr);
  EXPECT_EQ(g->materialEvents, 1);
  // Kept so the old material can still be examined after the controller lets go of it.
  auto plain = g->ctrl.specialMaterial;
  // The grey mode is part of the key, so the change means a new entry, a release of the old one
  // and one event.
  g->ctrl.ChangeGray(1);
  EXPECT_EQ(g->materialEvents, 2);
  EXPECT_TRUE(plain->mat->IsDestroyed()) << "the only user moved on";
  EXPECT_TRUE(g->ctrl.specialMaterial->mat->IsKeywordEnabled("_GRAY"));
  g->ctrl.ChangeGray(1);  // unchanged: nothing
  EXPECT_EQ(g->materialEvents, 2);
  // The mask waits for the next acquisition, which SetSDF brings about below.
  g->ctrl.ChangeSelfMask(alpha);  // stored only
  EXPECT_FALSE(g->ctrl.specialMaterial->mat->IsKeywordEnabled("_SELF_MASK"));
  g->ctrl.SetSDF(true);
  EXPECT_TRUE(g->ctrl.specialMaterial->mat->IsKeywordEnabled("_SELF_MASK"));
  auto last = g->ctrl.specialMaterial;
  // Gives back the last material. With no user left it is destroyed and the cache is empty.
  g->ctrl.OnOwnerDestroyed();
  EXPECT_EQ(g->ctrl.specialMaterial, nullptr);
  EXPECT_TRUE(last->mat->IsDestroyed());
  EXPECT_EQ(TEffectUtils::managedMaterialCount(), 0u);
}
