// Named easing curves authored on one object; host code (the button press effect) looks them up by
// name. The first CurveManager created becomes `instance`; unknown names give `simple`, the
// ease-in-out default.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Weak.h"
#include "engine/anim/AnimationCurve.h"

namespace redoubt {

struct CurveItem {
  REDOUBT_HOST_PLAIN_CLASS(CurveItem)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::name>("name");
    d.template field<&Self::curve>("curve");
  }
  std::string name;
  std::shared_ptr<engine::AnimationCurve> curve;
};

class CurveManager : public engine::Component {
  REDOUBT_HOST_CLASS(CurveManager, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::curves, engine::Authored>("curves");
  }

  std::vector<CurveItem> curves;  // authored; moved into the name map on creation

  static CurveManager* instance() { return instance_.get(); }
  static const std::shared_ptr<engine::AnimationCurve>& simple();
  static std::shared_ptr<engine::AnimationCurve> GetCurveByName(const std::string& name);

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::Weak<CurveManager> instance_;
  std::unordered_map<std::string, std::shared_ptr<engine::AnimationCurve>> byName_;
};

}  // namespace redoubt
