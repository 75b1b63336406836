// The least camera the host needs: a component with a drawing depth (higher draws later).
#pragma once

#include "engine/Component.h"

namespace engine {

class Camera : public Component {
  REDOUBT_CLASS(Camera, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::depth, &Self::SetDepth>("depth");
  }
  float depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }

 private:
  float depth_ = -1;
};

}  // namespace engine
