/*
 * Builds small curves by hand and compares what they evaluate to with values worked out on paper.
 * Keys are written as time, value, incoming tangent, outgoing tangent, and evaluation runs the
 * cubic between the two keys around a time. The tests share no state, but within one test the
 * order matters, because edits are mixed with evaluations to show that a lookup remembered from
 * before an edit does not leak into the next answer.
 */
#include "engine/anim/AnimationCurve.h"

#include <gtest/gtest.h>

#include <limits>

using engine::AnimationCurve;

namespace {

TEST(AnimationCurve, DefaultTweenIsTheClosedFormQuadratic) {
  AnimationCurve curve = AnimationCurve::DefaultTween();
  for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f}) EXPECT_NEAR(curve.Evaluate(t), 1.7f * t - 0.7f * t * t, 1e-6f) << t;
  EXPECT_NEAR(curve.Evaluate(0.5f), 0.675f, 1e-6f);
}

TEST(AnimationCurve, HoldsTheEndValuesOutsideItsKeys) {
  // The slopes of 9 face into the segment, so they would show at once if a time outside the keys
  // were run through the cubic instead of being held.
  AnimationCurve curve({{0.5f, 2, 0, 9}, {1.5f, -3, 9, 0}});
  struct Case { float t, expected; };
  for (Case c : {Case{-10, 2}, Case{0.5f, 2}, Case{1.5f, -3}, Case{100, -3}}) EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.expected) << c.t;
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(0.3f), 0);
}

TEST(AnimationCurve, TangentsAreSlopesScaledByTheKeyInterval) {
  // Slope 2 at both ends of a segment that rises by 4 over 2 seconds: exactly the line 2t.
  AnimationCurve line({{0, 0, 2, 2}, {2, 4, 2, 2}});
  for (float t : {0.2f, 0.5f, 1.0f, 1.7f}) EXPECT_NEAR(line.Evaluate(t), 2 * t, 1e-5f) << t;
  // A quarter-second bump: the tangents count a quarter.
  AnimationCurve bump({{1, 1, 0, 4}, {1.25f, 1, -4, 0}});
  // 1.125 lies half way through the key interval, so s is 0.5. The two tangent terms each give
  // 0.125 × 0.25 × 4 = 0.125, hence 1.25; without the factor dt the result would be 2.
  float s = 0.5f, dt = 0.25f;
  float expected = 1 + (s * s * s - 2 * s * s + s) * dt * 4 + (s * s * s - s * s) * dt * -4;
  EXPECT_NEAR(bump.Evaluate(1.125f), expected, 1e-6f);
}

TEST(AnimationCurve, PicksTheSegmentAroundTheTimeAmongManyKeys) {
  // Flat tangents through the points of a zig-zag: each key is hit exactly, each midpoint is the
  // average of its two keys.
  AnimationCurve zigzag;
  for (int i = 0; i < 12; ++i) zigzag.AddKey(static_cast<float>(i), (i % 2) ? 1.0f : 0.0f, 0, 0);
  for (int i = 0; i < 11; ++i) {
    EXPECT_FLOAT_EQ(zigzag.Evaluate(static_cast<float>(i)), (i % 2) ? 1.0f : 0.0f) << i;
    EXPECT_FLOAT_EQ(zigzag.Evaluate(static_cast<float>(i) + 0.5f), 0.5f) << i;
  }
  // The remembered segment never answers for another: backwards, jumping, then after an edit.
  for (float t : {10.5f, 0.5f, 7.5f, 7.0f, 6.99f, 3.5f}) EXPECT_NEAR(zigzag.Evaluate(t), AnimationCurve(zigzag.keys()).Evaluate(t), 1e-6f) << t;
  zigzag.AddKey(7.5f, 4, 0, 0);
  EXPECT_FLOAT_EQ(zigzag.Evaluate(7.5f), 4);
  // The last evaluation was inside the keys, so whatever segment it remembered no longer exists.
  // An empty curve must answer 0 without looking there.
  zigzag.ClearKeys();
  EXPECT_FLOAT_EQ(zigzag.Evaluate(7.5f), 0);
  // Uneven spacing: time 2 is half way between keys at 1 and 3, giving (10 + 20) / 2 = 15. A
  // lookup that assumed equal intervals would miss it.
  AnimationCurve three({{0, 0, 0, 0}, {1, 10, 0, 0}, {3, 20, 0, 0}});
  EXPECT_FLOAT_EQ(three.Evaluate(2), 15);
  EXPECT_FLOAT_EQ(three.Evaluate(0.5f), 5);
}

TEST(AnimationCurve, KeysStayInTimeOrderAndAKeyAtTheSameTimeReplaces) {
  AnimationCurve curve;
  // AddKey returns the index where the key landed, not the count: the key at 0 goes before the one
  // at 1, and the second key at 0.5 takes over index 1, leaving three keys.
  EXPECT_EQ(curve.AddKey(1, 1, 0, 0), 0);
  EXPECT_EQ(curve.AddKey(0, 5, 0, 0), 0);
  EXPECT_EQ(curve.AddKey(0.5f, 7, 0, 0), 1);
  EXPECT_EQ(curve.AddKey(0.5f, 8, 0, 0), 1);
  ASSERT_EQ(curve.length(), 3);
  EXPECT_FLOAT_EQ(curve.GetKeyTime(0), 0);
  EXPECT_FLOAT_EQ(curve.GetKeyValue(1), 8);
  // With the key at 0 gone, the one at 0.5 becomes the first, and its value 8 is held back to time
  // 0.
  curve.RemoveKey(0);
  EXPECT_FLOAT_EQ(curve.Evaluate(0), 8);
  EXPECT_THROW(curve.RemoveKey(5), std::out_of_range);
  EXPECT_THROW(curve.AddKey(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0), std::invalid_argument);
}

TEST(AnimationCurve, AnInfiniteTangentHoldsTheLeftValue) {
  const float inf = std::numeric_limits<float>::infinity();
  // Put into the cubic, an infinite slope would give infinities or NaN, so such a segment has to
  // be handled as a step that ends exactly at the next key.
  AnimationCurve step({{0, 3, 0, inf}, {1, 9, 0, 0}});
  EXPECT_FLOAT_EQ(step.Evaluate(0.99f), 3);
  EXPECT_FLOAT_EQ(step.Evaluate(1), 9);
}

TEST(AnimationCurve, NamedShapes) {
  EXPECT_NEAR(AnimationCurve::EaseInOut().Evaluate(0.25f), 3 * 0.0625f - 2 * 0.015625f, 1e-6f);
  EXPECT_FLOAT_EQ(AnimationCurve::Flat().Evaluate(0.4f), 0);
}

}  // namespace
