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

#include <optional>

#include "engine/Transform.h"

namespace engine {

class RectTransform : public Transform {
  REDOUBT_CLASS(RectTransform, Transform)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::anchorMin, &Self::SetAnchorMin>("anchorMin");
    d.template property<&Self::anchorMax, &Self::SetAnchorMax>("anchorMax");
    d.template property<&Self::pivot, &Self::SetPivot>("pivot");
    d.template property<&Self::anchoredPosition, &Self::SetAnchoredPosition>("anchoredPosition");
    d.template property<&Self::sizeDelta, &Self::SetSizeDelta>("sizeDelta");
    d.template property<&Self::rect, nullptr>("rect");
    d.template method<&Self::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors");
  }

  enum class Axis { Horizontal = 0, Vertical = 1 };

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
  // The rect a root RectTransform lays out in (none: an empty one).
  void SetRootSize(std::optional<Vector2> size) { rootSize_ = size; Relayout(); }

  void SetLocalPosition(Vector3 p) override;

 protected:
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
};

}  // namespace engine
