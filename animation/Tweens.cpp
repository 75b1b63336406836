// The value hooks of the simple tweens.
#include <algorithm>
#include <cmath>

#include "animation/LineAnimation.h"
#include "animation/RotateAnimation.h"
#include "animation/ShaderAnimation.h"
#include "animation/ValueAnimation.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Image.h"

namespace redoubt {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// `t` is not clamped, so a curve that overshoots carries on past the end: Lerp(0, 10, 1.1) is 11.
// Callers that must stay in range clamp first.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, float t) { return a + (b - a) * t; }
engine::Color Lerp(engine::Color a, engine::Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// Searches again whenever the cache is empty, so an object without a renderer is searched on each
// call and gives null.
engine::Renderer* FindRenderer(engine::Component& self, engine::Weak<engine::Renderer>& cache) {
  if (!cache) cache = self.gameObject()->GetComponent<engine::Renderer>();
  return cache.get();
}

}  // namespace

void RotateAnimation::TweenPlayIntervarl(float value) {
  // Blends the angles, not the quaternions, so 0 to 720 on one axis makes two full turns.
  tv3 = Lerp(from, to, value);
  transform()->SetLocalRotation(engine::Quaternion::Euler(tv3.x, tv3.y, tv3.z));
}

// Clamped, so overshoot holds at an end: from 10 to 20, a value of 1.2 gives 20.
void ValueAnimation::TweenPlayIntervarl(float value) { cur = from + Clamp01(value) * (to - from); }

// Giving both ends the current coordinate makes the blend constant on that axis, so the tween
// leaves it where it is. The previous ends are overwritten.
void LineAnimation::LockAxes(engine::Vector3 current, bool withZ) {
  if (isLockAxes.x == 1) from.x = to.x = current.x;
  if (isLockAxes.y == 1) from.y = to.y = current.y;
  if (withZ && isLockAxes.z == 1) from.z = to.z = current.z;
}

void LineAnimation::TweenPlayIntervarl(float value) {
  LockAxes(transform()->localPosition());
  transform()->SetLocalPosition(Lerp(from, to, value));
}

void RTLineAnimation::TweenPlayIntervarl(float value) {
  auto* rect = dynamic_cast<engine::RectTransform*>(transform());
  if (!rect) return;
  LockAxes(rect->anchoredPosition(), false);
  rect->SetAnchoredPosition({Lerp(from.x, to.x, value), Lerp(from.y, to.y, value)});
}

// A quadratic Bezier: the path starts at p0, ends at p2 and is only pulled towards p1. With 0, 10
// and 0 on one axis, t = 0.5 gives 5.
engine::Vector3 BezierLineAnimation::GetPointAtTime(engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2, float t) {
  float u = 1 - t;
  return p0 * (u * u) + p1 * (2 * t * u) + p2 * (t * t);
}

void BezierLineAnimation::TweenPlayIntervarl(float value) {
  transform()->SetLocalPosition(GetPointAtTime(from, cross, to, value));
}

void FantasyLineAnimation::TweenLoadFrame() {
  LineAnimation::TweenLoadFrame();
  float theta = std::atan2(to.y - from.y, to.x - from.x);
  float d = (to - from).magnitude();
  // Together these form an offset at right angles to the line in the xy plane. From (0, 0) to (3,
  // 4) with fantasyCurveRange 0.5, d is 5, sinResult 2 and cosResult 1.5, so a bend of 1 shifts
  // the point by (-2, 1.5).
  sinResult = std::sin(theta) * d * fantasyCurveRange;
  cosResult = std::cos(theta) * d * fantasyCurveRange;
}

void FantasyLineAnimation::TweenPlayIntervarl(float value) {
  LockAxes(transform()->localPosition());
  float k = Bend(value);
  transform()->SetLocalPosition({Lerp(from.x, to.x, value) - sinResult * k, Lerp(from.y, to.y, value) + cosResult * k,
                                 Lerp(from.z, to.z, value)});
  if (!IsLineDirection) return;
  // Heading from the curve's slope over one frame; a frame of no time has no slope.
  auto f = static_cast<float>(engine::Time::deltaTime());
  if (f <= 0) return;
  float a = Curve(value), b = Curve(value + f);
  float z = std::atan((b - a) / f) * 180 / 3.1415927f;
  // Going backward the heading is reversed: a slope of 1 gives 45 degrees forward and -135
  // backward.
  if (!mClock) z -= 180;
  transform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, z));
}

engine::Vector4 ShaderAnimation::VectorAt(float v) const {
  float c = Clamp01(v);
  float z = fromV.z;
  if (v != 0) {
    // Moves z along its reciprocal (even steps of 1/z); at v = 0 the expression is 1/0.
    float reciprocal = (1 / fromV.z - (1 / fromV.z - 1 / toV.z) * v) * v;
    float along = fromV.z + c * (1 / reciprocal - fromV.z);
    // With z from 1 to 2, v = 0.5 gives a reciprocal of 0.375 and a z of about 1.83, and v = 1
    // gives 2. A fromV.z of 0 makes the expression NaN for v above 0, so z then blends linearly.
    z = std::isfinite(along) ? along : Lerp(fromV.z, toV.z, c);
  }
  return {Lerp(fromV.x, toV.x, c), Lerp(fromV.y, toV.y, c), z, 0};
}

void ShaderAnimation::Start() {
  TTweenAnimation::Start();
  // Without an Image `mat` is left as it was, and the value hook does nothing while it is null.
  if (auto* image = gameObject()->GetComponent<engine::Image>()) mat = image->material();
}

void ShaderAnimation::TweenPlayIntervarl(float value) {
  if (!mat) return;
  switch (animationType) {
    // Floats follow the curve past their ends, while colors are clamped: from 0 to 10, a value of
    // 1.1 sets 11.
    case ShaderAnimationType::Float: mat->SetFloat(shaderName, toF * value + (1 - value) * fromF); break;
    case ShaderAnimationType::Vector: mat->SetVector(shaderName, VectorAt(value)); break;
    case ShaderAnimationType::Color: mat->SetColor(shaderName, Lerp(fromC, toC, Clamp01(value))); break;
  }
}

void MatColorAnimation::TweenPlayIntervarl(float value) {
  if (auto* r = FindRenderer(*this, render))
    if (auto m = r->material()) m->SetColor("_Color", Lerp(from, to, Clamp01(value)));
}

void MatUVAnimation::TweenPlayIntervarl(float value) {
  if (auto* r = FindRenderer(*this, render))
    if (auto m = r->material()) m->SetTextureOffset(propertyName, {uSpeed * value, vSpeed * value});
}

}  // namespace redoubt
