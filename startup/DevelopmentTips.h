// A marker the boot adds to its own object; it does nothing.
#pragma once

#include "engine/Component.h"

namespace redoubt {

class DevelopmentTips : public engine::Component {
  REDOUBT_HOST_CLASS(DevelopmentTips, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}
};

}  // namespace redoubt
