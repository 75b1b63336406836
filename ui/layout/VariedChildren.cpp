/*
 * Grows a pool of cloned items on demand and switches them on or off to match the requested count.
 * SetCount does the cloning and showing, GetItem hands out the clones by position, and the layout
 * group, if there is one, is rebuilt after a change.
 */
#include "ui/layout/VariedChildren.h"

#include "engine/GameObject.h"
#include "engine/ObjectTemplate.h"

namespace redoubt {

engine::LayoutGroup* VariedChildren::layout() {
  // The flag, not the pointer, records the search, so an object without a layout group is searched
  // only once.
  if (!layoutLooked_) {
    layoutLooked_ = true;
    _layout = gameObject()->GetComponent<engine::LayoutGroup>();
  }
  return _layout.get();
}

void VariedChildren::SetCount(int n) {
  count = n;
  if (!keepShow) {
    gameObject()->SetActive(n > 0);
    if (n <= 0) return;
  }
  // With keepShow and no items, the clones are hidden below like any surplus.
  ReferGameObjects* base = cbase.get();
  if (!base) return;
  base->gameObject()->SetActive(false);
  engine::Transform* parent = base->transform()->parent();
  // The pool only grows here: a count of 5 followed by 2 keeps five clones and shows 0 and 1.
  while (static_cast<int>(children.size()) < n) {
    engine::GameObject* clone = engine::Instantiate(*base->gameObject(), parent);
    auto* table = clone ? clone->GetComponent<ReferGameObjects>() : nullptr;
    if (!table) break;  // the template cannot be copied: logged by Instantiate
    children.emplace_back(table);
  }
  for (size_t i = 0; i < children.size(); ++i)
    if (ReferGameObjects* item = children[i].get()) item->gameObject()->SetActive(static_cast<int>(i) < n);
  if (layout()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(gameObject()->rectTransform());
}

ReferGameObjects* VariedChildren::GetItem(int i) const {
  if (i < 0 || i >= static_cast<int>(children.size())) return nullptr;  // negative indices too
  return children[static_cast<size_t>(i)].get();
}

void VariedChildren::SetLayoutEnable(bool enable) {
  engine::LayoutGroup* group = layout();
  if (!group) return;
  group->SetEnabled(enable);
  if (enable) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(gameObject()->rectTransform());
}

}  // namespace redoubt
