// Keeps a rect clear of a screen notch. For now: the process-wide notch flag the boot sets, and the
// notch's design sizes; the adjusting components grow here.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace redoubt {

class NotchAdjust : public engine::Component {
  REDOUBT_CLASS(NotchAdjust, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template staticField<&NotchAdjust::notchWidth>("notchWidth");
    d.template staticField<&NotchAdjust::notchBg>("notchBg");
    d.template property<&Self::isNotch, &Self::SetIsNotch>("isNotch");
  }

  static inline float notchWidth = 60;                     // design units of the notch band
  static inline engine::Vector2 notchBg{825, 1650};        // size for notch backgrounds
  static inline bool _isNotch = false;                     // set by the boot on very tall screens

  static bool isNotch() { return _isNotch; }
  static void SetIsNotch(bool notch) { _isNotch = notch; }
};

}  // namespace redoubt
