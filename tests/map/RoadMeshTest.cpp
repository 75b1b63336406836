// Road ribbons: sections, sides, texture coordinates, colour and triangles of the mesh the UI pass
// builds, steps that would never reach the end, and the tween that follows a ribbon's centre line.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "map/MapRoadBezier.h"
#include "map/MapRoadBezierAnimation.h"
#include "startup/HostSetup.h"
#include "tests/testkit/TestKit.h"

using engine::Vector3;
using redoubt::MapRoadBezier;

namespace {

class RoadMeshTest : public ::testing::Test {
 protected:
  RoadMeshTest() : test(0.125) {
    redoubt::InstallHost();
    auto* root = engine::GameObject::Create("UIRoot", true);
    root->AddComponent<engine::Canvas>();
    auto* go = engine::GameObject::Create("road", true);
    go->transform()->SetParent(root->transform(), false);
    road = go->AddComponent<MapRoadBezier>();
    Straight({0, 0, 0}, {1000, 0, 0});
  }
  void Straight(Vector3 from, Vector3 to) {
    road->SetP1(from);
    road->SetP2((2 * from + to) / 3);
    road->SetP3((from + 2 * to) / 3);
    road->SetP4(to);
  }
  // The mesh as the UI pass builds it this frame.
  const engine::MeshBuilder& Mesh() {
    test.Step();
    return road->mesh();
  }

  testkit::TestEngine test;
  MapRoadBezier* road;
};

TEST_F(RoadMeshTest, ADefaultStraightRoadIsARibbonOfElevenSections) {
  road->SetColor({1, 0.5f, 0.25f, 1});
  const auto& mesh = Mesh();
  ASSERT_EQ(mesh.currentVertCount(), 22);
  ASSERT_EQ(mesh.currentIndexCount(), 60);  // 20 triangles
  for (int i = 0; i < 22; ++i) {
    engine::UIVertex v = mesh.GetVert(i);
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(v.position.y, i % 2 == 0 ? -10 : 10);
    EXPECT_NEAR(v.position.x, road->Step(i / 2 == 10 ? 1 : static_cast<float>(i / 2) * 0.1f).x, 1e-3);
    EXPECT_EQ(v.uv0.y, i % 2);
    if (i % 2 == 1) {
      EXPECT_EQ(v.uv0.x, mesh.GetVert(i - 1).uv0.x);
    }
    EXPECT_EQ(v.color.r, 255);
    EXPECT_EQ(v.color.g, 128);  // 127.5 rounds to even
    EXPECT_EQ(v.color.b, 64);
    EXPECT_EQ(v.normal, (Vector3{}));
    EXPECT_EQ(v.tangent, (engine::Vector4{}));
    EXPECT_EQ(v.uv1, (engine::Vector4{}));
  }
  EXPECT_EQ(mesh.GetVert(0).uv0.x, 0);
  EXPECT_NEAR(mesh.GetVert(20).uv0.x, 1, 1e-5);
  EXPECT_NEAR(mesh.GetVert(10).uv0.x, 0.5, 1e-4);
  auto idx = mesh.indices();
  EXPECT_EQ((std::vector<uint32_t>(idx.begin(), idx.begin() + 6)), (std::vector<uint32_t>{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ((std::vector<uint32_t>(idx.end() - 3, idx.end())), (std::vector<uint32_t>{21, 20, 19}));
}

TEST_F(RoadMeshTest, ShapeFollowsTheWidthCurveTheStepAndTheCurve) {
  auto taper = std::make_shared<engine::AnimationCurve>(std::vector<engine::Keyframe>{{0, 1, 0, 0}, {1, 0, 0, 0}});
  road->SetWidthCurve(taper);
  {
    const auto& mesh = Mesh();
    EXPECT_EQ(mesh.GetVert(20).position, mesh.GetVert(21).position);  // a point at the end
    EXPECT_FLOAT_EQ(mesh.GetVert(1).position.y - mesh.GetVert(0).position.y, 20);
  }

  road->SetSmoothDelta(0.3f);
  {
    const auto& mesh = Mesh();
    ASSERT_EQ(mesh.currentVertCount(), 10);
    const float at[] = {0, 0.3f, 0.6f, 0.9f, 1};
    for (int s = 0; s < 5; ++s) EXPECT_NEAR(mesh.GetVert(2 * s).position.x, 1000 * at[s], 0.1) << s;
  }

  // A bend: each section's sides stand square to the way on; at the end, to the way it came.
  road->SetWidthCurve(std::make_shared<engine::AnimationCurve>(std::vector<engine::Keyframe>{{0, 1, 0, 0}, {1, 1, 0, 0}}));
  road->SetP2({300, 600, 0});
  road->SetP3({700, -600, 0});
  const auto& mesh = Mesh();
  const int last = mesh.currentVertCount() - 2;
  Vector3 end = road->Step(1), before = road->Step(0.7f);
  Vector3 across = mesh.GetVert(last + 1).position - mesh.GetVert(last).position, way = end - before;
  EXPECT_NEAR(across.x * way.x + across.y * way.y, 0, 1e-2 * across.magnitude() * way.magnitude());
  EXPECT_NEAR(across.magnitude(), 20, 1e-3);
  Vector3 middle = (mesh.GetVert(last).position + mesh.GetVert(last + 1).position) / 2;
  EXPECT_NEAR(middle.x, end.x, 1e-3);
  EXPECT_NEAR(middle.y, end.y, 1e-3);
}

TEST_F(RoadMeshTest, StepsThatCannotReachTheEndAndAZeroGapStayBounded) {
  for (float delta : {0.0f, -0.5f, 1e-9f, std::nanf("")}) {
    SCOPED_TRACE(delta);
    road->SetSmoothDelta(delta);
    const auto& mesh = Mesh();
    EXPECT_GT(mesh.currentVertCount(), 4);
    EXPECT_LE(mesh.currentVertCount(), 2 * 10002);
    EXPECT_NEAR(mesh.GetVert(mesh.currentVertCount() - 2).position.x, 1000, 1e-3);  // it still ends at the end
  }
  road->SetSmoothDelta(0.1f);
  road->SetGapDelta(0);
  const auto& mesh = Mesh();
  for (int i = 0; i < mesh.currentVertCount(); ++i) EXPECT_EQ(mesh.GetVert(i).uv0.x, 0) << i;
}

TEST_F(RoadMeshTest, OnlyChangesRebuildTheMesh) {
  Mesh();
  uint64_t builds = road->geometryBuilds();
  test.Step(3);
  EXPECT_EQ(road->geometryBuilds(), builds);
  road->SetWidthStart(40);
  EXPECT_FLOAT_EQ(Mesh().GetVert(1).position.y, 20);
  EXPECT_EQ(road->geometryBuilds(), builds + 1);
}

TEST_F(RoadMeshTest, ATweenFollowsTheCentreLineFromStartToEnd) {
  road->transform()->SetLocalPosition({50, 20, 0});
  road->SetP2({300, 600, 0});
  auto* troop = engine::GameObject::Create("troop")->AddComponent<redoubt::MapRoadBezierAnimation>();
  troop->bezier = road;
  troop->duration = 1;
  test.Step();  // the canvas places its root first
  troop->Play();
  // Where on the centre line a point lies: the parameter of the nearest sample, and its distance.
  auto onLine = [&](Vector3 point) {
    float best = 0, distance = 1e30f;
    for (int i = 0; i <= 4000; ++i) {
      float v = static_cast<float>(i) / 4000.0f;
      float d = (road->transform()->TransformPoint(road->Step(v)) - point).magnitude();
      if (d < distance) distance = d, best = v;
    }
    return std::pair{best, distance};
  };
  EXPECT_NEAR(onLine(troop->transform()->position()).first, 0, 1e-6);
  float previous = 0;
  for (int frame = 0; frame < 8; ++frame) {
    test.Step();
    auto [v, distance] = onLine(troop->transform()->position());
    EXPECT_LT(distance, 0.5f) << frame;
    EXPECT_TRUE(frame == 0 || v > previous) << frame;  // the first update shows the start
    previous = v;
  }
  test.Step(4);
  EXPECT_FALSE(troop->isPlaying);
  Vector3 end = troop->transform()->position(), p4 = road->transform()->TransformPoint(road->p4());
  EXPECT_NEAR(end.x, p4.x, 1e-3);
  EXPECT_NEAR(end.y, p4.y, 1e-3);

  troop->bezier = nullptr;  // without a road it leaves its object where it is
  troop->Play();
  test.Step(10);
  EXPECT_EQ(troop->transform()->position(), end);
}

}  // namespace
