/*
 * Derives one visible state from the interactable checks and two pointer flags, then shows it on
 * the target graphic. Pointer events and setters change a field and call Refresh, which works out
 * the state anew and applies the chosen transition. The state itself is not stored, so a click
 * checks interactability afresh.
 */
#include "engine/ui/Selectable.h"

#include "engine/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

namespace engine {

namespace {
Color Times(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
}  // namespace

void Selectable::SetInteractable(bool v) {
  interactable_ = v;
  Refresh();
}

void Selectable::SetTransition(Transition t) {
  transition_ = t;
  Refresh();
}

void Selectable::SetTargetGraphic(Graphic* g) {
  target_ = g;
  spriteRemembered_ = false;
  Refresh();
}

void Selectable::SetColors(ColorBlock c) {
  colors_ = c;
  Refresh();
}

bool Selectable::IsInteractable() const {
  if (!interactable_) return false;
  for (const GameObject* go = gameObject(); go; go = go->ParentObject())
    for (const auto& c : go->components())
      if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()); group && group->isActiveAndEnabled()) {
        // A group's own refusal counts even if it ignores its parents, so this test comes before
        // the early exit.
        if (!group->interactable) return false;
        if (group->ignoreParentGroups()) return true;
      }
  return true;
}

Selectable::State Selectable::currentState() const {
  if (!IsInteractable()) return State::Disabled;
  // A press dragged off the control shows Normal and turns Pressed again when the pointer returns,
  // since down_ stays set until release.
  if (down_ && inside_) return State::Pressed;
  if (inside_) return State::Highlighted;
  return State::Normal;
}

void Selectable::Refresh() {
  if (!gameObject()) return;
  State state = currentState();
  Graphic* g = target_.get();
  switch (transition_) {
    case Transition::None: break;
    case Transition::ColorTint: {
      if (!g) break;
      // The order must match State, whose value is the index; the tables in the other cases rely
      // on the same.
      const Color* by[] = {&colors_.normalColor, &colors_.highlightedColor, &colors_.pressedColor, &colors_.disabledColor};
      g->SetTint(Times(*by[static_cast<int>(state)], colors_.colorMultiplier));
      break;
    }
    case Transition::SpriteSwap: {
      auto* image = dynamic_cast<Image*>(g);
      if (!image) break;
      // A flag and not a null test, because the original sprite may itself be null; it must be
      // read before the first swap overwrites it.
      if (!spriteRemembered_) {
        normalSprite_ = image->sprite();
        spriteRemembered_ = true;
      }
      const std::shared_ptr<Sprite>* by[] = {&normalSprite_, &highlightedSprite, &pressedSprite, &disabledSprite};
      const auto& s = *by[static_cast<int>(state)];
      image->SetSprite(s ? s : normalSprite_);
      break;
    }
    case Transition::Animation: {
      const std::string* by[] = {&normalTrigger, &highlightedTrigger, &pressedTrigger, &disabledTrigger};
      lastTrigger_ = *by[static_cast<int>(state)];
      break;
    }
  }
}

void Selectable::OnPointerEnter(PointerEventData&) {
  inside_ = true;
  Refresh();
}

void Selectable::OnPointerExit(PointerEventData&) {
  inside_ = false;
  Refresh();
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  down_ = true;
  Refresh();
}

void Selectable::OnPointerUp(PointerEventData&) {
  // Cleared even when not interactable, so a control disabled during a press does not stay down.
  down_ = false;
  Refresh();
}

void Selectable::OnEnable() {
  if (!target_) target_ = gameObject()->GetComponent<Graphic>();
  Refresh();
}

void Selectable::OnDisable() {
  // Forgets the pointer, so the Refresh in OnEnable does not start from an old hover or press.
  inside_ = down_ = false;
}

void Button::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick_->Invoke();
}

}  // namespace engine
