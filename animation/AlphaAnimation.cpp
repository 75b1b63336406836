/*
 * Turns a tween's progress into opacity or tint, and builds a pop-in from a scale and a fade.
 * TweenPlayIntervarl writes the blended value straight to the canvas group or the graphics, so the
 * result depends on the value passed in and not on what was shown before.
 */
#include "animation/AlphaAnimation.h"

#include <algorithm>

#include "animation/ScaleAnimation.h"
#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"

namespace redoubt {

engine::CanvasGroup* AlphaAnimation::canvasGroup() {
  if (!group_) {
    engine::GameObject* go = gameObject();
    engine::CanvasGroup* found = go->GetComponentInChildren<engine::CanvasGroup>(true);
    // The weak reference empties when the group is destroyed, and the next use then searches
    // again.
    group_ = found ? found : go->AddComponent<engine::CanvasGroup>();
  }
  return group_.get();
}

void AlphaAnimation::TweenPlayIntervarl(float value) {
  if (auto* group = canvasGroup()) group->SetAlpha(to * value + (1 - value) * from);
}

void ColorAnimation::TweenPlayIntervarl(float value) {
  if (!collected_) {
    collected_ = true;
    // Entries already in `sprite` are kept; the search fills an empty list, and is not repeated
    // before ClearCache even if it found nothing.
    if (sprite.empty())
      for (auto* g : gameObject()->GetComponentsInChildren<engine::Graphic>(false)) sprite.emplace_back(g);
  }
  float t = std::clamp(value, 0.0f, 1.0f);
  engine::Color c{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                  from.a + (to.a - from.a) * t};
  for (auto& g : sprite)
    if (g) g->SetColor(c);
}

void PopupAnim::Start() {
  engine::GameObject* go = gameObject();
  // The group must exist before the fade looks for one, or the lookup could settle on a child's
  // group and fade just that part.
  if (!go->GetComponent<engine::CanvasGroup>()) go->AddComponent<engine::CanvasGroup>();
  auto* scale = go->AddComponent<ScaleAnimation>();
  scale->isAutoPlay = true;
  scale->duration = 0.3f;
  scale->from = {0.5f, 0.5f, 0.5f};
  scale->to = {1, 1, 1};
  scale->Play(0);
  auto* alpha = go->AddComponent<AlphaAnimation>();
  alpha->isAutoPlay = true;
  alpha->duration = 0.3f;
  alpha->from = 0;
  alpha->to = 1;
  alpha->Play(0);
}

}  // namespace redoubt
