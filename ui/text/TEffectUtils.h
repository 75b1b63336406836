// The kit's mesh effects on UI meshes: drop shadow, outline and vertical colour gradient. Each
// function taking a scene object returns at once, leaving the mesh unchanged, when that object is
// not active itself.
//
// Written for the text component's effect chain; the shared-material half of this toolbox (material
// keys, the controller) joins it here.
#pragma once

#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/MeshBuilder.h"

namespace redoubt {

struct TEffectUtils {
  // One shadow pass over verts[start, end): unchanged copies appended at the end of the list, the
  // range itself moved by (x, y) with normal zero and `color` (its alpha times the vertex's, at least 1).
  static void ApplyShadowZeroAlloc(std::vector<engine::UIVertex>& verts, engine::Color32 color, int start, int end,
                                   float x, float y);
  static void ApplyShadow(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color, float x, float y);
  // Rings 1..⌊x⌋ of eight shadow passes each; `y` is not used. A width below 1 changes nothing.
  static void ApplyOutLine(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color, float x, float y);
  // Replaces every vertex colour by the blend from color2 (lowest y) to color1 (highest y).
  static void ApplyGradientColor(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color1,
                                 engine::Color color2);
  // The bounds of the positions (an inverted rectangle for an empty list).
  static engine::Rect GetRect(const std::vector<engine::UIVertex>& stream);
};

}  // namespace redoubt
