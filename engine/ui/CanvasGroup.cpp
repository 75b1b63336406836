/*
 * Marks the UI structure when an active group's values change or the group turns on or off.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

#include "engine/ui/UIFrame.h"

namespace engine {
void CanvasGroup::SetAlpha(float a) {
  // NaN becomes 0, as clamp would keep it and it would never equal alpha_.
  a = a != a ? 0 : std::clamp(a, 0.0f, 1.0f);
  if (a == alpha_) return;
  alpha_ = a;
  if (isActiveAndEnabled()) UIFrame::MarkCurrentStructure();
}

void CanvasGroup::SetIgnoreParentGroups(bool v) {
  if (v == ignoreParentGroups_) return;
  ignoreParentGroups_ = v;
  if (isActiveAndEnabled()) UIFrame::MarkCurrentStructure();
}

void CanvasGroup::OnEnable() { UIFrame::MarkCurrentStructure(); }
void CanvasGroup::OnDisable() { UIFrame::MarkCurrentStructure(); }

}  // namespace engine
