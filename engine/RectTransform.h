// A Transform that also holds a rectangle laid out in its parent's rectangle: anchors (fractions of
// the parent rect), pivot (fraction of its own rect), anchored position and size delta.
//
//   size     = parent size × (anchorMax − anchorMin) + sizeDelta
//   rect     = (−pivot × size, size), in its own space around the pivot
//   position = parent rect min + parent size × (anchorMin + (anchorMax − anchorMin) × pivot) + anchoredPosition
//
// A change of size notifies OnRectTransformDimensionsChange on the object's components and re-lays
// the children. A root RectTransform lays out in an empty parent rect unless given a root size
// (canvases set it to the screen).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Transform.h"

namespace engine {

class RectTransform : public Transform {
  REDOUBT_CLASS(RectTransform, Transform)
 public:
  RectTransform() { notifiesLocalChanges_ = true; }
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::anchorMin, &Self::SetAnchorMin>("anchorMin");
    d.template property<&Self::anchorMax, &Self::SetAnchorMax>("anchorMax");
    d.template property<&Self::pivot, &Self::SetPivot>("pivot");
    d.template property<&Self::anchoredPosition, &Self::SetAnchoredPosition>("anchoredPosition");
    d.template property<&Self::sizeDelta, &Self::SetSizeDelta>("sizeDelta");
    d.template property<&Self::rect, nullptr>("rect");
    d.template property<&Self::offsetMin, &Self::SetOffsetMin>("offsetMin");
    d.template property<&Self::offsetMax, &Self::SetOffsetMax>("offsetMax");
    d.template method<&Self::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors");
    d.template method<&Self::SetInsetAndSizeFromParentEdge>("SetInsetAndSizeFromParentEdge");
    d.template method<&Self::GetWorldCorners>("GetWorldCorners");
  }

  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v) { anchorMin_ = v; Relayout(); }
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v) { anchorMax_ = v; Relayout(); }
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 v) { pivot_ = v; Relayout(); }
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; Relayout(); }
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v) { sizeDelta_ = v; Relayout(); }
  Rect rect() const { return rect_; }
  void SetSizeWithCurrentAnchors(int axis, float size);
  // The lower-left and upper-right corners relative to the anchors.
  Vector2 offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }
  void SetOffsetMin(Vector2 v);
  Vector2 offsetMax() const { return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2{1, 1} - pivot_); }
  void SetOffsetMax(Vector2 v);
  // Anchors this rect to one parent edge (Edge as a number), `inset` from it, `size` along that axis.
  void SetInsetAndSizeFromParentEdge(int edge, float inset, float size);
  // Corners in world space: bottom left, top left, top right, bottom right.
  std::vector<Vector3> GetWorldCorners() const;
  // The rect a root RectTransform lays out in (none: an empty one).
  void SetRootSize(std::optional<Vector2> size) { rootSize_ = size; Relayout(); }

  void SetLocalPosition(Vector3 p) override;

  // Counts every change of a rect's placement, order, parent or activity, process-wide: the UI
  // compares it with the count it last drew at instead of watching each transform.
  static uint64_t changeCount() { return changes_; }
  static void NoteChange() { ++changes_; }

 protected:
  void OnLocalChanged() override { NoteChange(); }
  void OnParentRectChanged() override { Relayout(); }
  void OnTransformParentChanged() override { Relayout(); }

 private:
  Rect ParentRect() const;
  void Relayout();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_;
  Vector2 sizeDelta_{100, 100};
  Rect rect_{-50, -50, 100, 100};
  std::optional<Vector2> rootSize_;
  static inline uint64_t changes_ = 0;
};

}  // namespace engine
