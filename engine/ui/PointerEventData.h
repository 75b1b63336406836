// What a pointer event tells its handlers: where the pointer is, where it was pressed and how far it
// moved since the last event, in screen pixels.
#pragma once

#include "engine/ClassDecl.h"
#include "engine/Math.h"

namespace engine {

struct PointerEventData {
  REDOUBT_PLAIN_CLASS(PointerEventData)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::position>("position");
    d.template field<&Self::pressPosition>("pressPosition");
    d.template field<&Self::delta>("delta");
    d.template field<&Self::pointerId>("pointerId");
  }
  Vector2 position;
  Vector2 pressPosition;
  Vector2 delta;
  int pointerId = 0;
};

}  // namespace engine
