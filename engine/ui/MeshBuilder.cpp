/*
 * Edits a mesh held as a vertex array plus an index array. A vertex added alone draws nothing
 * until a triangle refers to it, a quad brings its own six indices, and the stream calls convert
 * between shared vertices and one vertex per index.
 */
#include "engine/ui/MeshBuilder.h"

namespace engine {

void MeshBuilder::AddVert(Vector3 position, Color32 color, Vector4 uv0) {
  UIVertex v;
  v.position = position;
  v.color = color;
  v.uv0 = uv0;
  vertices_.push_back(v);
}

void MeshBuilder::AddUIVertexQuad(const UIVertex (&corners)[4]) {
  // Taken before the insert, so the indices count from this quad's first corner: with 8 vertices
  // present they are 8, 9, 10, 10, 11, 8.
  auto first = static_cast<uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), corners, corners + 4);
  indices_.insert(indices_.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
}

void MeshBuilder::ReadStream(std::vector<UIVertex>& out) const {
  out.reserve(out.size() + indices_.size());
  for (uint32_t i : indices_) out.push_back(vertices_[i]);
}

void MeshBuilder::WriteStream(std::span<const UIVertex> triangles) {
  size_t n = triangles.size() - triangles.size() % 3;
  vertices_.assign(triangles.begin(), triangles.begin() + static_cast<std::ptrdiff_t>(n));
  indices_.resize(n);
  for (size_t i = 0; i < n; ++i) indices_[i] = static_cast<uint32_t>(i);
}

void MeshBuilder::SwapStream(std::vector<UIVertex>& triangles) {
  // Trimmed before the swap, so 8 vertices become 6.
  triangles.resize(triangles.size() - triangles.size() % 3);
  vertices_.swap(triangles);
  size_t n = vertices_.size();
  indices_.resize(n);
  for (size_t i = 0; i < n; ++i) indices_[i] = static_cast<uint32_t>(i);
}

void MeshBuilder::Fill(std::span<const UIVertex> vertices, std::span<const uint32_t> indices) {
  vertices_.assign(vertices.begin(), vertices.end());
  indices_.assign(indices.begin(), indices.end());
}

}  // namespace engine
