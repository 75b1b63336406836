// The UI vertex: what every UI mesh is made of, and the one rule for turning colours into 8 bits.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/Math.h"
#include "engine/Texture2D.h"

namespace engine {

struct UIVertex {
  Vector3 position;
  Vector3 normal{0, 0, -1};
  Vector4 tangent{1, 0, 0, -1};
  Color32 color{255, 255, 255, 255};
  Vector4 uv0, uv1, uv2, uv3;

};

// One channel to 8 bits: clamped to [0, 1], × 255, rounded half to even (so 0.5/255 → 0, 1.5/255 → 2).
inline uint8_t ToByteChannel(float v) {
  if (!(v > 0)) return 0;  // NaN counts as 0
  if (v >= 1) return 255;
  float scaled = v * 255.0f;
  float lower = std::floor(scaled);
  float frac = scaled - lower;
  auto base = static_cast<int>(lower);
  if (frac > 0.5f || (frac == 0.5f && (base & 1))) ++base;
  return static_cast<uint8_t>(base);
}

inline Color32 ToColor32(Color c) {
  return {ToByteChannel(c.r), ToByteChannel(c.g), ToByteChannel(c.b), ToByteChannel(c.a)};
}

inline Color ToColor(Color32 c) {
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

}  // namespace engine
