/*
 * Fills a name map from the authored curves on Awake and answers lookups from it, falling back to
 * one shared default curve.
 */
#include "animation/CurveManager.h"

#include "startup/ExceptionHandler.h"

namespace redoubt {

const std::shared_ptr<engine::AnimationCurve>& CurveManager::simple() {
  static const auto curve = std::make_shared<engine::AnimationCurve>(engine::AnimationCurve::EaseInOut());
  return curve;
}

std::shared_ptr<engine::AnimationCurve> CurveManager::GetCurveByName(const std::string& name) {
  if (CurveManager* m = instance(); m && !name.empty())
    if (auto it = m->byName_.find(name); it != m->byName_.end()) return it->second;
  return simple();
}

void CurveManager::Awake() {
  if (!instance_) instance_ = this;
  for (CurveItem& item : curves) {
    // emplace keeps the first curve under a repeated name; the later one is reported and dropped.
    if (!byName_.emplace(item.name, item.curve ? item.curve : simple()).second)
      ExceptionHandler::HandleNormalException("CurveManager: duplicate curve name " + item.name);
  }
  curves.clear();
}

void CurveManager::OnDestroy() {
  // No other manager takes over here, so lookups give the default until a new one awakes.
  if (instance_.get() == this) instance_ = nullptr;
}

}  // namespace redoubt
