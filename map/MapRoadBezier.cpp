/*
 * Samples a cubic Bézier curve and builds a ribbon mesh around it: Step gives the centre points,
 * and OnPopulateMesh sets a vertex on either side of each and joins neighbouring pairs with
 * triangles.
 */
#include "map/MapRoadBezier.h"

#include <algorithm>

#include "engine/ui/UIVertex.h"

namespace redoubt {

using engine::Vector3;

Vector3 MapRoadBezier::Step(float t) const {
  float u = 1 - t;
  return p_[0] * (u * u * u) + p_[1] * (3 * u * u * t) + p_[2] * (3 * u * t * t) + p_[3] * (t * t * t);
}

void MapRoadBezier::OnPopulateMesh(engine::MeshBuilder& vh) {
  vh.Clear();
  const float delta = smoothDelta_ >= kMinSmoothDelta ? smoothDelta_ : kMinSmoothDelta;  // NaN too
  const int maxSections = static_cast<int>(1 / kMinSmoothDelta) + 2;

  engine::UIVertex vertex;
  vertex.normal = {};
  vertex.tangent = {};
  vertex.color = engine::ToColor32(color());
  float u = 0;
  Vector3 lastLeft;
  float t = 0;
  for (int section = 0; section < maxSections; ++section) {
    if (t > 1 || section == maxSections - 1) t = 1;
    const Vector3 p = Step(t);
    // At the end a forward difference would be zero, since t + delta is capped at 1, so the
    // direction is taken from the point before.
    Vector3 d = t == 1 ? p - Step(std::max(1 - delta, 0.0f)) : Step(std::min(t + delta, 1.0f)) - p;
    const float length = d.magnitude();
    d = length > 0.00001f ? d / length : Vector3{};
    const float w = (widthCurve_ ? widthCurve_->Evaluate(t) : 1) * widthStart_ * 0.5f;
    const Vector3 side{d.y * w, -d.x * w, 0};

    const Vector3 left = p + side;
    // Measured along the left edge and used for both vertices of the section: 250 units at a
    // gapDelta of 1000 add 0.25.
    if (section > 0 && gapDelta_ != 0) u += (left - lastLeft).magnitude() / gapDelta_;
    lastLeft = left;
    vertex.position = left;
    vertex.uv0 = {u, 0, 0, 0};
    vh.AddVert(vertex);
    vertex.position = p - side;
    vertex.uv0 = {u, 1, 0, 0};
    vh.AddVert(vertex);
    if (t >= 1) break;
    t += delta;
  }

  const uint32_t count = static_cast<uint32_t>(vh.currentVertCount());
  // Neighbouring quads share a vertex pair, so a moves by 2: six vertices give quads at 0 and 2.
  for (uint32_t a = 0; count >= 4 && a + 3 < count; a += 2) {
    vh.AddTriangle(a, a + 1, a + 2);
    vh.AddTriangle(a + 3, a + 2, a + 1);
  }
}

}  // namespace redoubt
