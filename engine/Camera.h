// The least camera the host needs: a component with a drawing depth (higher draws later) and a
// viewport rectangle in screen fractions ((0, 0, 1, 1) is the whole screen).
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Camera : public Component {
  REDOUBT_CLASS(Camera, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::depth, &Self::SetDepth>("depth");
    d.template property<&Self::rect, &Self::SetRect>("rect");
  }
  float depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  Rect rect() const { return rect_; }
  void SetRect(Rect rect) { rect_ = rect; }

 private:
  float depth_ = -1;
  Rect rect_{0, 0, 1, 1};
};

}  // namespace engine
