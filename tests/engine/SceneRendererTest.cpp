// Scene renderers as the render engine reads them: world-space meshes by texture, rebuilt only when
// their content or placement changed, the enabled list and the drawing order for a camera.
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"
#include "engine/anim/SkeletonComponents.h"
#include "tests/engine/anim/SkeletonFixture.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

namespace {

constexpr float kPositionEps = 1e-4f;

// Counts how often its (one-triangle) mesh is filled.
class CountingRenderer : public Renderer {
  REDOUBT_CLASS(CountingRenderer, Renderer)
 public:
  template <class D>
  static void Declare(D&) {}
  int fills = 0;
  void Change() { MarkMeshDirty(); }

 protected:
  void PopulateMesh(SceneMesh& local) override {
    ++fills;
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}}) local.vertices.push_back({p, {255, 255, 255, 255}, {}});
    local.parts.push_back({nullptr, 0, 3});
  }
};

std::pair<Vector3, Vector3> Bounds(const SceneMesh& mesh) { return {mesh.boundsMin, mesh.boundsMax}; }

TEST(SceneRenderer, SpriteQuadInWorldSpaceAroundItsPivot) {
  testkit::TestEngine test;
  auto texture = Texture2D::Create(64, 32);
  auto* go = GameObject::Create("sprite");
  go->transform()->SetLocalPosition({10, 0, 2});
  go->transform()->SetLocalScale({2, 2, 1});
  auto* sprite = go->AddComponent<SpriteRenderer>();
  EXPECT_TRUE(sprite->worldMesh().empty());  // no sprite yet
  sprite->SetSprite(Sprite::Create(texture, {16, 8, 16, 8}, {4, 2}, 8));
  sprite->SetColor({1, 0, 0, 0.5f});

  const SceneMesh& mesh = sprite->worldMesh();
  ASSERT_EQ(mesh.vertices.size(), 6u);
  ASSERT_EQ(mesh.parts.size(), 1u);
  EXPECT_EQ(mesh.parts[0].texture, texture.get());
  EXPECT_EQ(mesh.parts[0].count, 6u);
  // 2 × 1 units with the pivot half a unit from the left and a quarter from the bottom; scaled by 2.
  auto [lo, hi] = Bounds(mesh);
  EXPECT_NEAR(lo.x, 9, kPositionEps);
  EXPECT_NEAR(lo.y, -0.5f, kPositionEps);
  EXPECT_NEAR(hi.x, 13, kPositionEps);
  EXPECT_NEAR(hi.y, 1.5f, kPositionEps);
  EXPECT_NEAR(lo.z, 2, kPositionEps);
  EXPECT_FLOAT_EQ(mesh.vertices[0].uv.x, 0.25f);  // the lower-left corner: the rect's corner in the page
  EXPECT_FLOAT_EQ(mesh.vertices[0].uv.y, 0.25f);
  EXPECT_FLOAT_EQ(mesh.vertices[2].uv.x, 0.5f);
  EXPECT_FLOAT_EQ(mesh.vertices[2].uv.y, 0.5f);
  EXPECT_EQ(mesh.vertices[0].color.r, 255);
  EXPECT_EQ(mesh.vertices[0].color.a, 128);

  // Moving a parent moves the mesh.
  auto* parent = GameObject::Create("parent");
  go->transform()->SetParent(parent->transform(), false);
  parent->transform()->SetLocalPosition({0, 100, 0});
  EXPECT_NEAR(sprite->worldMesh().boundsMin.y, 99.5f, kPositionEps);
}

TEST(SceneRenderer, RefillsOnlyForContentAndRetransformsOnlyForPlacement) {
  testkit::TestEngine test;
  auto* go = GameObject::Create("mesh");
  auto* r = go->AddComponent<CountingRenderer>();
  r->worldMesh();
  r->worldMesh();
  EXPECT_EQ(r->fills, 1);
  go->transform()->SetLocalPosition({5, 0, 0});
  EXPECT_NEAR(r->worldMesh().vertices[1].position.x, 6, kPositionEps);
  EXPECT_EQ(r->fills, 1);  // placement alone keeps the local mesh
  r->Change();
  r->worldMesh();
  EXPECT_EQ(r->fills, 2);
  EXPECT_NEAR(r->worldMesh().vertices[1].position.x, 6, kPositionEps);
}

TEST(SceneRenderer, EnabledListAndDrawingOrderForACamera) {
  testkit::TestEngine test;
  SortingLayers::Set({"Back", "Default", "Front"});
  EXPECT_EQ(SortingLayers::ValueOf("Back"), -1);
  EXPECT_EQ(SortingLayers::ValueOf("Front"), 1);
  EXPECT_EQ(SortingLayers::ValueOf("Unknown"), 0);
  auto* eye = GameObject::Create("Main Camera")->AddComponent<Camera>();
  eye->transform()->SetLocalPosition({0, 0, -10});  // looking along +z
  auto make = [](const char* name, float z, const char* layer, int order) {
    auto* r = GameObject::Create(name)->AddComponent<CountingRenderer>();
    r->transform()->SetLocalPosition({0, 0, z});
    r->sortingLayerName = layer;
    r->sortingOrder = order;
    return r;
  };
  auto* nearDefault = make("near", 0, "Default", 0);
  auto* farDefault = make("far", 5, "Default", 0);
  auto* front = make("front", 9, "Front", -5);
  auto* back = make("back", -5, "Back", 10);
  auto* ordered = make("ordered", 20, "Default", 1);
  auto* hidden = make("hidden", 0, "Default", 0);
  hidden->gameObject()->SetActive(false);
  EXPECT_EQ(Renderer::enabledRenderers().size(), 5u);

  std::vector<Renderer*> order;
  Renderer::CollectForCamera(*eye, order);
  EXPECT_EQ(order, (std::vector<Renderer*>{back, farDefault, nearDefault, ordered, front}));

  Object::DestroyImmediate(farDefault->gameObject());
  nearDefault->SetEnabled(false);
  Renderer::CollectForCamera(*eye, order);
  EXPECT_EQ(order, (std::vector<Renderer*>{back, ordered, front}));
}

TEST(SceneRenderer, SceneSkeletonDrawsItsPosedRegionsWithTheirPage) {
  testkit::TestEngine test(0.25);
  auto* go = GameObject::Create("hero");
  go->SetActive(false);
  auto* skeleton = go->AddComponent<SkeletonAnimation>();
  auto data = skeltest::TwoBones();
  skeleton->skeletonDataAsset = data;
  go->SetActive(true);
  go->transform()->SetLocalPosition({1, 0, 0});
  Renderer* asRenderer = skeleton;
  EXPECT_EQ(Renderer::enabledRenderers(), std::vector<Renderer*>{asRenderer});

  const SceneMesh& mesh = skeleton->worldMesh();
  ASSERT_EQ(mesh.vertices.size(), 6u);
  ASSERT_EQ(mesh.parts.size(), 1u);
  EXPECT_EQ(mesh.parts[0].texture, data->defaultSkin()->GetAttachment(0, "hand")->sprite->texture().get());
  // The hand spans x 9..11, y −2..2 in skeleton units: 0.01 world units each, then moved by 1.
  auto [lo, hi] = Bounds(mesh);
  EXPECT_NEAR(lo.x, 1.09f, kPositionEps);
  EXPECT_NEAR(hi.x, 1.11f, kPositionEps);
  EXPECT_NEAR(lo.y, -0.02f, kPositionEps);
  EXPECT_NEAR(hi.y, 0.02f, kPositionEps);

  skeleton->state()->SetAnimation(0, "wave", false);
  test.Step(4);  // 1 s: the root has turned 90°, the hand is hidden
  EXPECT_TRUE(skeleton->worldMesh().empty());
}

}  // namespace
