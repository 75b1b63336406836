// A repeater: clones a template item (a ReferGameObjects) under the template's parent until there
// are enough, shows the first `count` and hides the rest. Clones are kept for reuse.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Weak.h"
#include "engine/ui/Layout.h"
#include "ui/layout/ReferGameObjects.h"

namespace redoubt {

class VariedChildren : public engine::Component {
  REDOUBT_CLASS(VariedChildren, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::children>("children");
    d.template field<&Self::cbase>("cbase");
    d.template field<&Self::count>("count");
    d.template field<&Self::keepShow>("keepShow");
    d.template property<&Self::layout, nullptr>("layout");
    d.template method<&Self::SetCount>("SetCount");
    d.template method<&Self::GetItem>("GetItem");
    d.template method<&Self::SetLayoutEnable>("SetLayoutEnable");
  }

  std::vector<engine::Weak<ReferGameObjects>> children;
  engine::Weak<ReferGameObjects> cbase;
  int count = 0;
  bool keepShow = false;  // the repeater stays shown with no items

  engine::LayoutGroup* layout();
  void SetCount(int n);
  // The clone at i (0-based), or null when i is outside the clones.
  ReferGameObjects* GetItem(int i) const;
  void SetLayoutEnable(bool enable);

 private:
  engine::Weak<engine::LayoutGroup> _layout;
  bool layoutLooked_ = false;
};

}  // namespace redoubt
