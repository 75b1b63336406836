// A rectangular mask: every graphic below this object draws only inside this object's rect (less
// `padding`) and can be hit by pointers only there. A graphic on the mask's own object (the
// viewport's background) is not clipped by it.
//
// The UI pass gives each batch below the mask the mask's rect as its clip rect (the axis-aligned
// bounds of the rect's world corners, in the draw list's space); masks inside masks clip by the
// intersection of their rects; graphics that lie wholly outside are left out of the draw list. A
// nested canvas that draws on its own (overriding sorting) starts unclipped, as it is drawn apart.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/input/PointerEventData.h"

namespace engine {

class RectTransform;

class RectMask2D : public Component, public ICanvasRaycastFilter {
  REDOUBT_CLASS(RectMask2D, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::padding, &Self::SetPadding>("padding");
    d.template property<&Self::canvasRect, nullptr>("canvasRect");
    d.template property<&Self::rectTransform, nullptr>("rectTransform");
    d.template method<&Self::IsRaycastLocationValid>("IsRaycastLocationValid");
  }

  // Insets from the rect's edges: left, bottom, right, top (negative values widen it).
  Vector4 padding() const { return padding_; }
  void SetPadding(Vector4 p);
  RectTransform* rectTransform() const;
  // The clipping rect in the object's own space: its rect less the padding (never negative).
  Rect localClipRect() const;
  // The clipping rect in world space: the bounds of the local clip rect's corners.
  Rect canvasRect() const;

  bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) override;

  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override;

 private:
  Vector4 padding_;
};

// The overlap of two rects (an empty rect at the overlap's corner when they do not meet).
Rect IntersectRects(Rect a, Rect b);
// The bounds of a local rect's corners placed by `localToWorld` (x and y; z is dropped).
Rect WorldBounds(const Matrix4x4& localToWorld, Rect local);

}  // namespace engine
