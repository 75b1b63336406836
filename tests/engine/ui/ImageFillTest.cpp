// The image's radial fills and its border-aware tiling, as tables of what the mesh covers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

namespace {

// What a mesh covers in its rect's normalised space: the area of its triangles and their centroid.
struct Coverage {
  double area = 0;
  Vector2 centroid;
};

Coverage CoverageOf(const MeshBuilder& mesh, Rect r) {
  auto vs = mesh.vertices();
  auto idx = mesh.indices();
  Coverage c;
  double cx = 0, cy = 0;
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    Vector2 p[3];
    for (int k = 0; k < 3; ++k) {
      Vector3 at = vs[idx[i + static_cast<size_t>(k)]].position;
      p[k] = {(at.x - r.x) / r.width, (at.y - r.y) / r.height};
    }
    double a = std::abs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y)) / 2;
    c.area += a;
    cx += a * (p[0].x + p[1].x + p[2].x) / 3;
    cy += a * (p[0].y + p[1].y + p[2].y) / 3;
  }
  if (c.area > 0) c.centroid = {static_cast<float>(cx / c.area), static_cast<float>(cy / c.area)};
  return c;
}

class ImageFill : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(800, 600);
    root->AddComponent<Canvas>();
    auto* go = GameObject::Create("image", true);
    go->transform()->SetParent(root->transform(), false);
    image = go->AddComponent<Image>();
  }
  void Show(std::shared_ptr<Sprite> sprite, Vector2 size) {
    image->SetSprite(std::move(sprite));
    image->rectTransform()->SetSizeDelta(size);
    te.Step();
  }

  testkit::TestEngine te;
  GameObject* root = GameObject::Create("UIRoot", true);
  Image* image = nullptr;
  std::shared_ptr<Texture2D> texture = std::make_shared<Texture2D>(64, 64);
};

}  // namespace

TEST_F(ImageFill, RadialFillsSweepFromTheirOriginInTheirSense) {
  const double t = std::tan(std::numbers::pi / 8);  // a quarter's cut at 22.5°
  struct Case {
    int method, origin;
    bool clockwise;
    float amount;
    int vertices;
    double area;
    Vector2 centroid;
  };
  const std::vector<Case> cases = {
      // Radial90 round a corner: clockwise from the lower left starts up the left edge.
      {Image::Radial90, Image::BottomLeft, true, 0.5f, 4, 0.5, {1.0f / 3, 2.0f / 3}},
      {Image::Radial90, Image::BottomLeft, false, 0.5f, 4, 0.5, {2.0f / 3, 1.0f / 3}},
      {Image::Radial90, Image::TopRight, true, 0.25f, 4, t / 2, {static_cast<float>((2 + 1 - t) / 3), 1.0f / 3}},
      {Image::Radial90, Image::BottomLeft, true, 0.75f, 4, 1 - t / 2, {}},
      {Image::Radial90, Image::TopLeft, true, 1, 4, 1, {0.5f, 0.5f}},
      // Radial180 round an edge's middle, one half after the other.
      {Image::Radial180, Image::Bottom180, true, 0.5f, 4, 0.5, {0.25f, 0.5f}},
      {Image::Radial180, Image::Bottom180, false, 0.5f, 4, 0.5, {0.75f, 0.5f}},
      {Image::Radial180, Image::Left180, true, 0.25f, 4, 0.25, {1.0f / 3, 2.5f / 3}},
      {Image::Radial180, Image::Top180, true, 0.75f, 8, 0.75, {}},
      {Image::Radial180, Image::Right180, false, 0.5f, 4, 0.5, {0.5f, 0.75f}},
      // Radial360 round the centre, a quarter at a time.
      {Image::Radial360, Image::Bottom360, true, 0.25f, 4, 0.25, {0.25f, 0.25f}},
      {Image::Radial360, Image::Bottom360, false, 0.25f, 4, 0.25, {0.75f, 0.25f}},
      {Image::Radial360, Image::Top360, true, 0.25f, 4, 0.25, {0.75f, 0.75f}},
      {Image::Radial360, Image::Left360, false, 0.25f, 4, 0.25, {0.25f, 0.25f}},
      {Image::Radial360, Image::Right360, true, 0.25f, 4, 0.25, {0.75f, 0.25f}},
      {Image::Radial360, Image::Bottom360, true, 0.125f, 4, 0.125, {1.0f / 3, 1.0f / 6}},
      {Image::Radial360, Image::Bottom360, true, 0.625f, 12, 0.625, {}},
      {Image::Radial360, Image::Bottom360, true, 1, 16, 1, {0.5f, 0.5f}},
      {Image::Radial360, Image::Bottom360, true, 0, 0, 0, {}},
  };
  image->SetType(Image::Filled);
  // The whole texture, so a vertex's uv is its normalised position.
  auto sprite = Sprite::Create(texture, {0, 0, 64, 64}, {32, 32});
  for (Vector2 size : {Vector2{100, 100}, Vector2{200, 80}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "method " << c.method << " origin " << c.origin << (c.clockwise ? " cw " : " ccw ")
                                      << c.amount << " on " << size.x << "x" << size.y);
      image->SetFillMethod(c.method);
      image->SetFillOrigin(c.origin);
      image->SetFillClockwise(c.clockwise);
      image->SetFillAmount(c.amount);
      Show(sprite, size);
      const MeshBuilder& mesh = image->mesh();
      ASSERT_EQ(mesh.currentVertCount(), c.vertices);
      Rect r = image->rectTransform()->rect();
      Coverage cover = CoverageOf(mesh, r);
      EXPECT_NEAR(cover.area, c.area, 1e-5);
      if (c.centroid != Vector2{}) {
        EXPECT_NEAR(cover.centroid.x, c.centroid.x, 1e-5);
        EXPECT_NEAR(cover.centroid.y, c.centroid.y, 1e-5);
      }
      for (const UIVertex& v : mesh.vertices()) {
        EXPECT_NEAR(v.uv0.x, (v.position.x - r.x) / r.width, 1e-5);
        EXPECT_NEAR(v.uv0.y, (v.position.y - r.y) / r.height, 1e-5);
      }
    }
  }
}

TEST_F(ImageFill, RadialQuadsInVertexOrder) {
  // 100 × 100 around the origin; each quad starts at its pivot and runs clockwise on screen, a
  // triangle repeating its cut point.
  const float t = static_cast<float>(100 * std::tan(std::numbers::pi / 8));
  struct Case {
    int method, origin;
    bool clockwise;
    float amount;
    std::vector<Vector3> vertices;
  };
  const std::vector<Case> cases = {
      {Image::Radial90, Image::BottomLeft, true, 0.25f, {{-50, -50, 0}, {-50, 50, 0}, {-50 + t, 50, 0}, {-50 + t, 50, 0}}},
      {Image::Radial90, Image::BottomLeft, false, 0.75f, {{-50, -50, 0}, {-50 + t, 50, 0}, {50, 50, 0}, {50, -50, 0}}},
      {Image::Radial360, Image::Bottom360, true, 0.125f, {{0, 0, 0}, {0, -50, 0}, {-50, -50, 0}, {-50, -50, 0}}},
      {Image::Radial180, Image::Left180, false, 0.75f,
       {{-50, 0, 0}, {50, 0, 0}, {50, -50, 0}, {-50, -50, 0}, {-50, 0, 0}, {50, 50, 0}, {50, 50, 0}, {50, 0, 0}}},
  };
  image->SetType(Image::Filled);
  auto sprite = Sprite::Create(texture, {0, 0, 64, 64}, {32, 32});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << " origin " << c.origin << " amount " << c.amount);
    image->SetFillMethod(c.method);
    image->SetFillOrigin(c.origin);
    image->SetFillClockwise(c.clockwise);
    image->SetFillAmount(c.amount);
    Show(sprite, {100, 100});
    const MeshBuilder& mesh = image->mesh();
    ASSERT_EQ(static_cast<size_t>(mesh.currentVertCount()), c.vertices.size());
    for (size_t i = 0; i < c.vertices.size(); ++i) {
      Vector3 at = mesh.GetVert(static_cast<int>(i)).position;
      EXPECT_NEAR(at.x, c.vertices[i].x, 1e-3) << "vertex " << i;
      EXPECT_NEAR(at.y, c.vertices[i].y, 1e-3) << "vertex " << i;
    }
    // Quads as the mesh builder makes them: 0-1-2, 2-3-0.
    ASSERT_EQ(mesh.currentIndexCount(), static_cast<int>(c.vertices.size() / 4 * 6));
    EXPECT_EQ(mesh.indices()[2], 2u);
    EXPECT_EQ(mesh.indices()[3], 2u);
  }
}

TEST_F(ImageFill, TiledSpritesKeepTheirBordersAndTileEdgesAndCentre) {
  // 40 × 40 with 10-pixel borders: a 20 × 20 inner part; one pixel is one canvas unit.
  auto bordered = Sprite::Create(texture, {0, 0, 40, 40}, {20, 20}, 100, {10, 10, 10, 10});
  image->SetType(Image::Tiled);
  struct Case {
    const char* name;
    Vector2 size;
    bool fillCenter;
    int quads;
    double area;  // of the rect
  };
  const std::vector<Case> cases = {
      // Centre 80 × 40: 4 × 2 tiles; edges 2 + 2 and 4 + 4 tiles; 4 corners.
      {"whole tiles", {100, 60}, true, 24, 1},
      // Centre 70 × 30: 4 × 2 tiles, the last column and row cut short.
      {"cut tiles", {90, 50}, true, 24, 1},
      {"no centre", {90, 50}, false, 16, 1 - (70.0 * 30) / (90.0 * 50)},
      // Borders wider than the rect shrink to meet: the corners alone.
      {"tiny", {10, 10}, true, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image->SetFillCenter(c.fillCenter);
    Show(bordered, c.size);
    const MeshBuilder& mesh = image->mesh();
    ASSERT_EQ(mesh.currentVertCount(), 4 * c.quads);
    EXPECT_NEAR(CoverageOf(mesh, image->rectTransform()->rect()).area, c.area, 1e-5);
  }

  // The cut case in detail: the lower left corner at native size with the border's uv, the last
  // centre column 10 units wide with half the inner uv.
  image->SetFillCenter(true);
  Show(bordered, {90, 50});
  const MeshBuilder& mesh = image->mesh();
  EXPECT_EQ(mesh.GetVert(3).position, (Vector3{-45, -25, 0}));  // first quad's lower left
  EXPECT_EQ(mesh.GetVert(1).position, (Vector3{-35, -15, 0}));  // and upper right
  EXPECT_FLOAT_EQ(mesh.GetVert(1).uv0.x, 10.0f / 64);
  bool sawHalfTile = false;
  for (int i = 0; i < mesh.currentVertCount(); i += 4) {
    UIVertex ul = mesh.GetVert(i), ur = mesh.GetVert(i + 1);
    if (ul.position.x == 25 && ur.position.x == 35 && ul.position.y > -15 && ul.position.y <= 15) {
      sawHalfTile = true;
      EXPECT_FLOAT_EQ(ul.uv0.x, 10.0f / 64);
      EXPECT_FLOAT_EQ(ur.uv0.x, 20.0f / 64);
    }
  }
  EXPECT_TRUE(sawHalfTile);

  // A tiny sprite over a large rect: the tiles grow rather than the mesh exploding.
  Show(Sprite::Create(texture, {0, 0, 2, 2}, {1, 1}), {1000, 1000});
  EXPECT_LE(mesh.currentVertCount(), 4 * 17000);
  EXPECT_GT(mesh.currentVertCount(), 4 * 10000);
  EXPECT_NEAR(CoverageOf(mesh, image->rectTransform()->rect()).area, 1, 1e-3);
}
