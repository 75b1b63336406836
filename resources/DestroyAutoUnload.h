// On a holder object: when the holder is destroyed while the game runs, releases the shared asset
// named like its first child (scripts name each instance after its asset).
#pragma once

#include "engine/Component.h"

namespace redoubt {

class DestroyAutoUnload : public engine::Component {
  REDOUBT_HOST_CLASS(DestroyAutoUnload, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}

  void OnDestroy() override;
};

}  // namespace redoubt
