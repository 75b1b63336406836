// Puts every renderer of an object tree into one sorting order.
//
// The order also belongs to the map's effect references in the tree (as their forced order); those
// come with the map props, which are not built yet, so for now SetOrder reaches renderers only.
// When they land, SetOrder gives each of them the order too.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace redoubt {

class SetRendererQueue : public engine::Component {
  REDOUBT_CLASS(SetRendererQueue, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::sortingOrder>("sortingOrder");
    d.template function<&Self::SetOrder>("SetOrder");
  }

  int sortingOrder = -1;  // −1: none

  // Every renderer in o's subtree, inactive ones included, takes `order` (a null object: nothing).
  static void SetOrder(engine::GameObject* o, int order);
  // Applied once, when the object is first active (an authored order reaches a fresh copy).
  void Awake() override {
    if (sortingOrder != -1) SetOrder(gameObject(), sortingOrder);
  }
};

}  // namespace redoubt
