#include "engine/ui/CanvasGroup.h"

#include <algorithm>

#include "engine/ui/UIFrame.h"

namespace engine {
namespace {
void MarkStructure() {
  if (UIFrame* frame = UIFrame::Current()) frame->MarkStructure();
}
}  // namespace

void CanvasGroup::SetAlpha(float a) {
  a = a != a ? 0 : std::clamp(a, 0.0f, 1.0f);
  if (a == alpha_) return;
  alpha_ = a;
  if (isActiveAndEnabled()) MarkStructure();
}

void CanvasGroup::SetIgnoreParentGroups(bool v) {
  if (v == ignoreParentGroups_) return;
  ignoreParentGroups_ = v;
  if (isActiveAndEnabled()) MarkStructure();
}

void CanvasGroup::OnEnable() { MarkStructure(); }
void CanvasGroup::OnDisable() { MarkStructure(); }

}  // namespace engine
