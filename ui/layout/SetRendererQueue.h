// Puts every renderer of an object tree into one sorting order.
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

  // Every renderer in o's subtree, inactive ones included, takes `order`.
  static void SetOrder(engine::GameObject* o, int order);
  void Awake() override {
    if (sortingOrder != -1) SetOrder(gameObject(), sortingOrder);
  }
};

}  // namespace redoubt
