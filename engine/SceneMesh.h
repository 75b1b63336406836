// What a scene renderer hands the render engine each frame: a triangle list in world space, split
// into runs that share one texture, with its world bounds. Positions are world units, colours are
// 8-bit (straight alpha), uv are texture fractions with the origin at the bottom left.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "engine/Texture2D.h"

namespace engine {

struct SceneVertex {
  Vector3 position;
  Color32 color{255, 255, 255, 255};
  Vector2 uv;
};

// Vertices [first, first + count) of the mesh, drawn with `texture` (null: plain white).
struct SceneMeshPart {
  const Texture2D* texture = nullptr;
  uint32_t first = 0;
  uint32_t count = 0;
};

struct SceneMesh {
  std::vector<SceneVertex> vertices;  // a triangle list, three vertices per triangle
  std::vector<SceneMeshPart> parts;   // in drawing order, covering every vertex
  Vector3 boundsMin, boundsMax;       // of the world positions (both zero when empty)

  bool empty() const { return vertices.empty(); }
  Vector3 boundsCenter() const { return (boundsMin + boundsMax) * 0.5f; }
  void Clear() {
    vertices.clear();
    parts.clear();
    boundsMin = boundsMax = {};
  }
  // Appends a quad of corners a b c d (in order round the quad) as the triangles a b c, c d a, in
  // the part of `texture` (a new part unless the last one has it).
  void AddQuad(const SceneVertex (&corners)[4], const Texture2D* texture);
};

}  // namespace engine
