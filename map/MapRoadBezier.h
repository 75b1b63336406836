// A road or march route drawn on the map's UI layer: a raw image whose quad is replaced by a textured
// ribbon along a cubic Bézier curve, of constant or curve-shaped width, with texture coordinates that
// run along the road (one texture repeat per `gapDelta` of length) and the graphic's colour on every
// vertex.
//
// Cross-sections sit every `smoothDelta` of the curve parameter from 0 to 1 (the last at exactly 1);
// each gives two vertices, left then right of the centre line, and consecutive sections make a quad
// of two triangles. A step below kMinSmoothDelta (0, negative, or too small to move the parameter) is
// taken as kMinSmoothDelta, so the ribbon has at most about 10,000 sections; a `gapDelta` of 0 leaves
// u at 0.
//
// Setting a member marks the mesh for rebuilding; a change made inside `widthCurve` needs
// SetVerticesDirty().
#pragma once

#include <memory>

#include "engine/Math.h"
#include "engine/RawImage.h"
#include "engine/anim/AnimationCurve.h"

namespace redoubt {

class MapRoadBezier : public engine::RawImage {
  REDOUBT_CLASS(MapRoadBezier, engine::RawImage)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::p1, &Self::SetP1>("p1");
    d.template property<&Self::p2, &Self::SetP2>("p2");
    d.template property<&Self::p3, &Self::SetP3>("p3");
    d.template property<&Self::p4, &Self::SetP4>("p4");
    d.template property<&Self::widthStart, &Self::SetWidthStart>("widthStart");
    d.template property<&Self::widthCurve, &Self::SetWidthCurve>("widthCurve");
    d.template property<&Self::smoothDelta, &Self::SetSmoothDelta>("smoothDelta");
    d.template property<&Self::gapDelta, &Self::SetGapDelta>("gapDelta");
    d.template method<&Self::Step>("Step");
  }

  static constexpr float kMinSmoothDelta = 1e-4f;

  engine::Vector3 p1() const { return p_[0]; }
  engine::Vector3 p2() const { return p_[1]; }
  engine::Vector3 p3() const { return p_[2]; }
  engine::Vector3 p4() const { return p_[3]; }
  void SetP1(engine::Vector3 p) { Set(p_[0], p); }
  void SetP2(engine::Vector3 p) { Set(p_[1], p); }
  void SetP3(engine::Vector3 p) { Set(p_[2], p); }
  void SetP4(engine::Vector3 p) { Set(p_[3], p); }
  float widthStart() const { return widthStart_; }
  void SetWidthStart(float w) { Set(widthStart_, w); }
  const std::shared_ptr<engine::AnimationCurve>& widthCurve() const { return widthCurve_; }
  void SetWidthCurve(std::shared_ptr<engine::AnimationCurve> curve) { Set(widthCurve_, std::move(curve)); }
  float smoothDelta() const { return smoothDelta_; }
  void SetSmoothDelta(float step) { Set(smoothDelta_, step); }
  float gapDelta() const { return gapDelta_; }
  void SetGapDelta(float gap) { Set(gapDelta_, gap); }

  // The curve point at t, in this element's local space.
  engine::Vector3 Step(float t) const;

 protected:
  void OnPopulateMesh(engine::MeshBuilder& vh) override;

 private:
  template <class V>
  void Set(V& member, V value) {
    member = std::move(value);
    SetVerticesDirty();
  }

  engine::Vector3 p_[4];
  float widthStart_ = 20;
  std::shared_ptr<engine::AnimationCurve> widthCurve_ =
      std::make_shared<engine::AnimationCurve>(std::vector<engine::Keyframe>{{0, 1, 0, 0}, {1, 1, 0, 0}});
  float smoothDelta_ = 0.1f;
  float gapDelta_ = 1000;
};

}  // namespace redoubt
