// The UI event dispatcher: while it is enabled, pointer and key events reach the UI. Disabling it
// blocks input to the UI (the host's CloseInput does that). The most recently enabled one is current.
#pragma once

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Weak.h"

namespace engine {

class EventSystem : public Component {
  REDOUBT_CLASS(EventSystem, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::current, nullptr>("current");
  }
  static EventSystem* current() { return Current().get(); }
  void OnEnable() override { Current() = this; }
  void OnDisable() override {
    if (Current().get() == this) Current().reset();
  }

 private:
  struct CurrentSlot {
    Weak<EventSystem> system;
  };
  static Weak<EventSystem>& Current() { return PerEngine<CurrentSlot>().system; }
};

}  // namespace engine
