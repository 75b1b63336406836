// The mesh a UI graphic fills: vertices and a triangle list of 32-bit indices (effects such as
// outlines and shadows can pass 65,535 vertices).
//
// A quad is added from its corners UL, UR, LR, LL and drawn as the triangles UL-UR-LR and LR-LL-UL.
// ReadStream hands the mesh out as a raw triangle list (one vertex per index, nothing shared);
// WriteStream takes such a list back (indices 0, 1, 2, ...). Effects read, rewrite and write back.
//
// A MeshBuilder keeps its capacity across Clear(), so a graphic rebuilt every frame allocates only
// when its mesh grows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/ClassDecl.h"
#include "engine/ui/UIVertex.h"

namespace engine {

class MeshBuilder {
  REDOUBT_PLAIN_CLASS(MeshBuilder)
 public:
  // Scripts see the counts and can hand a mesh to the kit's mesh operations (TText.ApplyLine).
  template <class D>
  static void Declare(D& d) {
    d.template constructor<>();
    d.template property<&Self::currentVertCount, nullptr>("currentVertCount");
    d.template property<&Self::currentIndexCount, nullptr>("currentIndexCount");
    d.template method<&Self::Clear>("Clear");
  }

  void Clear() {
    vertices_.clear();
    indices_.clear();
  }
  int currentVertCount() const { return static_cast<int>(vertices_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }

  void AddVert(const UIVertex& v) { vertices_.push_back(v); }
  void AddVert(Vector3 position, Color32 color, Vector4 uv0);
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c) { indices_.insert(indices_.end(), {a, b, c}); }
  // Corners upper-left, upper-right, lower-right, lower-left.
  void AddUIVertexQuad(const UIVertex (&corners)[4]);

  UIVertex GetVert(int i) const { return vertices_[static_cast<size_t>(i)]; }
  void SetVert(int i, const UIVertex& v) { vertices_[static_cast<size_t>(i)] = v; }

  // Appends the triangle list (one vertex per index) to `out`.
  void ReadStream(std::vector<UIVertex>& out) const;
  // Replaces the mesh by a raw triangle list; a trailing partial triangle is dropped.
  void WriteStream(std::span<const UIVertex> triangles);
  // The same without copying: the mesh takes the list's vertices and hands its old ones back in the
  // list (so a pooled list and the mesh both keep their capacity).
  void SwapStream(std::vector<UIVertex>& triangles);
  // Replaces the mesh by vertices and an index list (a generator's own output).
  void Fill(std::span<const UIVertex> vertices, std::span<const uint32_t> indices);

  std::span<const UIVertex> vertices() const { return vertices_; }
  std::span<const uint32_t> indices() const { return indices_; }

 private:
  std::vector<UIVertex> vertices_;
  std::vector<uint32_t> indices_;
};

}  // namespace engine
