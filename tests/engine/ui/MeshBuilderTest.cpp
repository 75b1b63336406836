// The UI mesh: quads as triangle lists, raw stream round trips, 32-bit indices, 8-bit colours.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ui/MeshBuilder.h"

using namespace engine;

namespace {

// Everything but the position keeps its default; the round trip test relies on that default colour
// being opaque white.
UIVertex At(float x, float y) {
  UIVertex v;
  v.position = {x, y, 0};
  return v;
}

}  // namespace

TEST(ColorBytes, ClampScaleAndRoundHalfToEven) {
  // Inputs written as n / 255 scale back to n, which exposes the rounding: 1.5 and 2.5 both give
  // 2, where rounding half up would give 3 for the latter, and 0.7 gives 1, where truncation would
  // give 0.
  struct Case {
    float in;
    int out;
  } cases[] = {
      {-0.5f, 0}, {0, 0}, {1, 255}, {2, 255}, {NAN, 0},
      {0.5f, 128},            // 127.5 → 128 (even)
      {1.5f / 255, 2},        // 1.5 → 2
      {2.5f / 255, 2},        // 2.5 → 2 (even)
      {3.5f / 255, 4},
      {0.2f, 51},
      {0.7f / 255, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ToByteChannel(c.in), c.out) << "input " << c.in;
  Color32 c = ToColor32({1, 0, 0.5f, 0.2f});
  EXPECT_EQ(c, (Color32{255, 0, 128, 51}));
}

TEST(MeshBuilder, QuadBecomesTwoTrianglesInCornerOrder) {
  MeshBuilder mesh;
  UIVertex corners[4] = {At(0, 1), At(1, 1), At(1, 0), At(0, 0)};  // UL, UR, LR, LL
  mesh.AddUIVertexQuad(corners);
  // Four vertices are stored; the six below come from ReadStream following the indices 0 1 2, 2 3
  // 0.
  EXPECT_EQ(mesh.currentVertCount(), 4);
  std::vector<UIVertex> stream;
  mesh.ReadStream(stream);
  ASSERT_EQ(stream.size(), 6u);
  const Vector3 expected[6] = {{0, 1}, {1, 1}, {1, 0}, {1, 0}, {0, 0}, {0, 1}};  // UL UR LR LR LL UL
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(stream[i].position, expected[i]) << i;
}

TEST(MeshBuilder, StreamRoundTripKeepsDuplicatesAndClearKeepsNothing) {
  MeshBuilder mesh;
  UIVertex corners[4] = {At(0, 1), At(1, 1), At(1, 0), At(0, 0)};
  mesh.AddUIVertexQuad(corners);
  mesh.AddUIVertexQuad(corners);
  std::vector<UIVertex> stream;
  mesh.ReadStream(stream);
  ASSERT_EQ(stream.size(), 12u);
  // Entries 2 and 3 are the same corner of the first quad, so colouring just one shows whether
  // WriteStream keeps them apart.
  stream[3].color = {1, 2, 3, 4};
  mesh.Clear();
  EXPECT_EQ(mesh.currentVertCount(), 0);
  mesh.WriteStream(stream);
  EXPECT_EQ(mesh.currentVertCount(), 12);  // no de-duplication
  EXPECT_EQ(mesh.currentIndexCount(), 12);
  EXPECT_EQ(mesh.GetVert(3).color, (Color32{1, 2, 3, 4}));
  EXPECT_EQ(mesh.GetVert(2).color, (Color32{255, 255, 255, 255}));
  std::vector<UIVertex> again;
  mesh.ReadStream(again);
  ASSERT_EQ(again.size(), stream.size());
  for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].position, stream[i].position);
  // A trailing partial triangle is no triangle.
  stream.resize(7);
  // There is no Clear first: 6 rather than 18 vertices shows that WriteStream replaces the mesh.
  // Of 7 entries, two whole triangles remain.
  mesh.WriteStream(stream);
  EXPECT_EQ(mesh.currentVertCount(), 6);
}

TEST(MeshBuilder, IndicesPassSixteenBits) {
  MeshBuilder mesh;
  // 70002 is 3 × 23334, so no entry is dropped as a partial triangle. Cut to 16 bits, the last
  // index 70001 would become 4465 and read back (1, 2) instead of (9, 9).
  std::vector<UIVertex> stream(70002, At(1, 2));
  stream.back() = At(9, 9);
  mesh.WriteStream(stream);
  ASSERT_EQ(mesh.currentVertCount(), 70002);
  EXPECT_EQ(mesh.indices().back(), 70001u);
  std::vector<UIVertex> out;
  mesh.ReadStream(out);
  EXPECT_EQ(out.back().position, (Vector3{9, 9, 0}));
}
