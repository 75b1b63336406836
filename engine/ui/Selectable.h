// Controls: the base every control stands on (Selectable: interactable, pointer state and the
// transition that shows it), and the button.
//
// States: Disabled when not interactable (itself, or a canvas group above it says no); Pressed
// while a pointer that went down on it is down and over it; Highlighted while a pointer is over it;
// Normal otherwise. Transitions apply at once: ColorTint sets the target graphic's colour to the
// state's colour × colorMultiplier; SpriteSwap gives an Image target the state's sprite (the
// original in Normal, or when the state has none); Animation records the state's trigger name in
// `lastTrigger` for an animator to play.
#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Sprite.h"
#include "engine/Weak.h"
#include "engine/input/PointerEventData.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIEvent.h"

namespace engine {

struct ColorBlock {
  REDOUBT_PLAIN_CLASS(ColorBlock)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::normalColor>("normalColor");
    d.template field<&Self::highlightedColor>("highlightedColor");
    d.template field<&Self::pressedColor>("pressedColor");
    d.template field<&Self::disabledColor>("disabledColor");
    d.template field<&Self::colorMultiplier>("colorMultiplier");
  }
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
};

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
  REDOUBT_CLASS(Selectable, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::interactable, &Self::SetInteractable>("interactable");
    d.template property<&Self::transitionNumber, &Self::SetTransitionNumber>("transition");
    d.template property<&Self::targetGraphic, &Self::SetTargetGraphic>("targetGraphic");
    d.template property<&Self::colors, &Self::SetColors>("colors");
    d.template field<&Self::highlightedSprite>("highlightedSprite");
    d.template field<&Self::pressedSprite>("pressedSprite");
    d.template field<&Self::disabledSprite>("disabledSprite");
    d.template property<&Self::lastTrigger, nullptr>("lastTrigger");
    d.template method<&Self::IsInteractable>("IsInteractable");
  }

  enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
  enum class State { Normal, Highlighted, Pressed, Disabled };

  bool interactable() const { return interactable_; }
  void SetInteractable(bool v);
  Transition transition() const { return transition_; }
  void SetTransition(Transition t);
  int transitionNumber() const { return static_cast<int>(transition_); }
  void SetTransitionNumber(int t) { SetTransition(static_cast<Transition>(t < 0 || t > 3 ? 0 : t)); }
  Graphic* targetGraphic() const { return target_.get(); }
  void SetTargetGraphic(Graphic* g);
  ColorBlock colors() const { return colors_; }
  void SetColors(ColorBlock c);
  std::shared_ptr<Sprite> highlightedSprite, pressedSprite, disabledSprite;
  // Trigger names of the Animation transition.
  std::string normalTrigger = "Normal", highlightedTrigger = "Highlighted", pressedTrigger = "Pressed",
              disabledTrigger = "Disabled";
  const std::string& lastTrigger() const { return lastTrigger_; }

  // Interactable, and no enabled canvas group above it (up to one ignoring its parents) says no.
  bool IsInteractable() const;
  State currentState() const;

  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  // Shows the current state through the transition.
  void Refresh();

 private:
  bool interactable_ = true;
  Transition transition_ = Transition::ColorTint;
  Weak<Graphic> target_;
  ColorBlock colors_;
  std::shared_ptr<Sprite> normalSprite_;  // the target's sprite before any swap
  bool spriteRemembered_ = false;
  std::string lastTrigger_;
  bool inside_ = false, down_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
  REDOUBT_CLASS(Button, Selectable)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::onClick, nullptr>("onClick");
  }
  const std::shared_ptr<ButtonClickedEvent>& onClick() const { return onClick_; }
  // A click on an active, interactable button invokes onClick.
  void OnPointerClick(PointerEventData& e) override;

 private:
  std::shared_ptr<ButtonClickedEvent> onClick_ = std::make_shared<ButtonClickedEvent>();
};

}  // namespace engine
