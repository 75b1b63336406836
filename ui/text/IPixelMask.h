// What the shared-material controller needs of a pixel mask above its graphic: to be told when a
// material starts and stops being used under it. The mask component derives from this.
#pragma once

#include "engine/Component.h"
#include "ui/text/GUIMaterialData.h"

namespace redoubt {

class IPixelMask : public engine::Component {
  REDOUBT_HOST_CLASS(IPixelMask, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}
  virtual void HandleMat(GUIMaterialData* data) = 0;
  virtual void RemoveMat(GUIMaterialData* data) = 0;
};

}  // namespace redoubt
