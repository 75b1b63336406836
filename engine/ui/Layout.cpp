/*
 * Measures UI children and places them in rows, columns or grids; axis 0 is horizontal and 1
 * vertical throughout. Sizes flow upwards: LayoutSizes::Of asks a nested group for its Measure,
 * which for a row or column asks its own children in turn. Positions flow downwards: SetLayout
 * reads the group's own rect and hands each child a position and size through Place. A parent
 * therefore has to be laid out before its children, the order ForceRebuildLayoutImmediate follows.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIFrame.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------------------------------
bool LayoutSizes::Ignored(const RectTransform& child) {
  auto* e = child.gameObject()->GetComponent<LayoutElement>();
  return e && e->isActiveAndEnabled() && e->ignoreLayout();
}

LayoutSizes LayoutSizes::Of(const RectTransform& child, int axis) {
  LayoutSizes s;
  const GameObject& go = *child.gameObject();
  // An enabled group takes precedence over a Graphic on the same object, whose own preferred size
  // is then not asked for.
  if (auto* group = go.GetComponent<LayoutGroup>(); group && group->isActiveAndEnabled()) {
    s = group->Measure(axis);
  } else if (auto* g = go.GetComponent<Graphic>(); g && g->isActiveAndEnabled()) {
    s.preferred = axis == 0 ? g->preferredWidth() : g->preferredHeight();
  }
  // Applied last, so the element overrides the measured sizes one value at a time; a negative
  // value leaves that measurement as it is.
  if (auto* e = go.GetComponent<LayoutElement>(); e && e->isActiveAndEnabled()) {
    float min = axis == 0 ? e->minWidth() : e->minHeight();
    float preferred = axis == 0 ? e->preferredWidth() : e->preferredHeight();
    float flexible = axis == 0 ? e->flexibleWidth() : e->flexibleHeight();
    if (min >= 0) s.min = min;
    if (preferred >= 0) s.preferred = preferred;
    if (flexible >= 0) s.flexible = flexible;
  }
  // Keeps preferred from falling below min: a min of 50 on a graphic preferring 30 gives 50.
  s.preferred = std::max(s.preferred, s.min);
  return s;
}

// ---------------------------------------------------------------------------------------------------
// LayoutGroup
// ---------------------------------------------------------------------------------------------------
void LayoutGroup::OnEnable() {
  if (UIFrame* frame = UIFrame::Current()) frame->AddLayoutGroup(this);
}

void LayoutGroup::OnDisable() {
  if (UIFrame* frame = UIFrame::Current()) frame->RemoveLayoutGroup(this);
  RectTransform::NoteChange();
}

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
  std::vector<RectTransform*> out;
  for (Transform* t : transform()->children()) {
    auto* rt = dynamic_cast<RectTransform*>(t);
    // Measuring and placing both start from this list, so a child left out here takes up neither a
    // slot nor spacing.
    if (rt && rt->gameObject()->activeInHierarchy() && !LayoutSizes::Ignored(*rt)) out.push_back(rt);
  }
  return out;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
  // The value counts row by row through a 3 × 3 table: 5 gives 5 % 3 = 2, so 1.0 (right), and 5 /
  // 3 = 1, so 0.5 (middle).
  return axis == 0 ? static_cast<float>(childAlignment_ % 3) * 0.5f : static_cast<float>(childAlignment_ / 3) * 0.5f;
}

void LayoutGroup::Place(RectTransform& child, int axis, float pos, float size) {
  // Horizontal positions count from the left edge, vertical ones from the top.
  child.SetInsetAndSizeFromParentEdge(axis == 0 ? static_cast<int>(RectTransform::Edge::Left)
                                                : static_cast<int>(RectTransform::Edge::Top),
                                      pos, size);
}

// ---------------------------------------------------------------------------------------------------
// Horizontal and vertical groups
// ---------------------------------------------------------------------------------------------------
float HorizontalOrVerticalLayoutGroup::ChildSize(const RectTransform& c, int axis) const {
  // Without control of the axis the child's current size is used, and Place then writes that same
  // size back.
  if (control_[axis]) return LayoutSizes::Of(c, axis).preferred;
  return axis == 0 ? c.rect().width : c.rect().height;
}

LayoutSizes HorizontalOrVerticalLayoutGroup::Measure(int axis) const {
  LayoutSizes out;
  auto children = LayoutChildren();
  float pad = static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
  float total = 0, mins = 0;
  for (RectTransform* c : children) {
    LayoutSizes s = LayoutSizes::Of(*c, axis);
    float size = ChildSize(*c, axis);
    float flex = expand_[axis] ? std::max(s.flexible, 1.0f) : s.flexible;
    // Along the main axis sizes add up; across it the largest child decides. Children of 30 and 50
    // with spacing 10 and 10 of padding in total ask for 100 along and 60 across.
    if (axis == mainAxis_) {
      total += size;
      // An uncontrolled child is not resized by the group, so its current size counts as its
      // minimum too.
      mins += control_[axis] ? s.min : size;
      out.flexible += flex;
    } else {
      total = std::max(total, size);
      mins = std::max(mins, control_[axis] ? s.min : size);
      out.flexible = std::max(out.flexible, flex);
    }
  }
  if (axis == mainAxis_ && children.size() > 1) {
    total += spacing_ * static_cast<float>(children.size() - 1);
    mins += spacing_ * static_cast<float>(children.size() - 1);
  }
  out.preferred = total + pad;
  out.min = mins + pad;
  return out;
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
  auto children = LayoutChildren();
  if (children.empty()) return;
  LayoutAlong(children, mainAxis_);
  LayoutAcross(children, 1 - mainAxis_);
}

void HorizontalOrVerticalLayoutGroup::LayoutAlong(const std::vector<RectTransform*>& children, int axis) {
  Rect r = static_cast<RectTransform*>(transform())->rect();
  float start = static_cast<float>(axis == 0 ? padding_.left : padding_.top);
  float available = (axis == 0 ? r.width : r.height) - static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
  std::vector<float> sizes, flex;
  // Needs at least one child, since size() - 1 is unsigned and would wrap at zero; SetLayout
  // returns early for an empty list.
  float used = spacing_ * static_cast<float>(children.size() - 1), flexSum = 0;
  for (RectTransform* c : children) {
    LayoutSizes s = LayoutSizes::Of(*c, axis);
    sizes.push_back(ChildSize(*c, axis));
    flex.push_back(expand_[axis] ? std::max(s.flexible, 1.0f) : std::max(s.flexible, 0.0f));
    used += sizes.back();
    flexSum += flex.back();
  }
  float surplus = available - used;
  float slotExtra = 0;
  // Controlled children grow by their flex share: 200 available for sizes 40 and 60 without
  // spacing leaves 100, which weights 1 and 3 split into 65 and 135. Uncontrolled but expanded
  // children keep their sizes and get 50 of extra slot each.
  if (surplus > 0 && flexSum > 0) {
    if (control_[axis]) {
      for (size_t i = 0; i < sizes.size(); ++i) sizes[i] += surplus * flex[i] / flexSum;
    } else if (expand_[axis]) {
      slotExtra = surplus / static_cast<float>(children.size());  // spread the slots, keep the sizes
    }
    // Space given to children or slots is spent; only what is left over may shift the whole run by
    // the alignment.
    surplus = control_[axis] || expand_[axis] ? 0 : surplus;
  }
  float align = AlignmentOnAxis(axis);
  // The clamp makes an overfull run start at the padding edge instead of before it.
  float pos = start + std::max(surplus, 0.0f) * align;
  for (size_t i = 0; i < children.size(); ++i) {
    // Each child is aligned inside its own slot: with 50 extra and alignment 0.5 it sits 25 in.
    Place(*children[i], axis, pos + slotExtra * align, sizes[i]);
    pos += sizes[i] + slotExtra + spacing_;
  }
}

void HorizontalOrVerticalLayoutGroup::LayoutAcross(const std::vector<RectTransform*>& children, int axis) {
  Rect r = static_cast<RectTransform*>(transform())->rect();
  float start = static_cast<float>(axis == 0 ? padding_.left : padding_.top);
  float available = (axis == 0 ? r.width : r.height) - static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
  float align = AlignmentOnAxis(axis);
  for (RectTransform* c : children) {
    LayoutSizes s = LayoutSizes::Of(*c, axis);
    float size = ChildSize(*c, axis);
    // A stretched child fills the space between the paddings, but not below its minimum. Others
    // keep their size and are aligned singly.
    if (control_[axis] && (expand_[axis] || s.flexible > 0)) size = std::max(available, s.min);
    Place(*c, axis, start + (available - size) * align, size);
  }
}

// ---------------------------------------------------------------------------------------------------
// Grid
// ---------------------------------------------------------------------------------------------------
void GridLayoutGroup::Cells(int n, float width, float height, int& columns, int& rows) const {
  // An empty group counts as one cell, so Measure still gets at least one row or column to work
  // with.
  n = std::max(n, 1);
  auto fit = [](float space, float cell, float gap) {
    // k cells take k × cell + (k − 1) × gap, so one gap is added before dividing: 320 of space
    // with cells of 100 and gaps of 10 gives 330 / 110 = 3. The small constant keeps rounding
    // error from losing a cell that fits exactly.
    return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
  };
  if (constraint_ == FixedColumnCount) {
    columns = constraintCount_;
    // Rounds up, so a partly filled last row counts: 7 children in 3 columns give 9 / 3 = 3 rows.
    // The count is a divisor and must not be zero.
    rows = (n + columns - 1) / columns;
  } else if (constraint_ == FixedRowCount) {
    rows = constraintCount_;
    columns = (n + rows - 1) / rows;
  } else if (startAxis_ == 0) {
    columns = fit(width - static_cast<float>(padding_.horizontal()), cellSize_.x, spacing_.x);
    rows = (n + columns - 1) / columns;
  } else {
    rows = fit(height - static_cast<float>(padding_.vertical()), cellSize_.y, spacing_.y);
    columns = (n + rows - 1) / rows;
  }
}

LayoutSizes GridLayoutGroup::Measure(int axis) const {
  int n = static_cast<int>(LayoutChildren().size());
  Rect r = static_cast<RectTransform*>(transform())->rect();
  int columns = 1, rows = 1;
  // Without a fixed count the split depends on the group's current rect, so the measured size can
  // change once a parent resizes it.
  Cells(n, r.width, r.height, columns, rows);
  // Columns beyond the number of children are not asked for: 2 children in 5 columns measure 2
  // cells wide.
  int cells = axis == 0 ? std::min(columns, std::max(n, 1)) : rows;
  float cell = axis == 0 ? cellSize_.x : cellSize_.y, gap = axis == 0 ? spacing_.x : spacing_.y;
  float pad = static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
  LayoutSizes out;
  out.preferred = out.min = pad + static_cast<float>(cells) * cell + static_cast<float>(cells - 1) * gap;
  return out;
}

void GridLayoutGroup::SetLayout() {
  auto children = LayoutChildren();
  int n = static_cast<int>(children.size());
  if (n == 0) return;
  Rect r = static_cast<RectTransform*>(transform())->rect();
  int columns = 1, rows = 1;
  Cells(n, r.width, r.height, columns, rows);
  // Along the start axis only occupied cells count, so that alignment moves the visible block: 2
  // children in 4 columns are centred as a block 2 wide.
  int usedColumns = startAxis_ == 0 ? std::min(columns, n) : columns;
  int usedRows = startAxis_ == 0 ? rows : std::min(rows, n);
  float needW = static_cast<float>(usedColumns) * cellSize_.x + static_cast<float>(usedColumns - 1) * spacing_.x;
  float needH = static_cast<float>(usedRows) * cellSize_.y + static_cast<float>(usedRows - 1) * spacing_.y;
  float x0 = static_cast<float>(padding_.left) +
             (r.width - static_cast<float>(padding_.horizontal()) - needW) * AlignmentOnAxis(0);
  float y0 = static_cast<float>(padding_.top) +
             (r.height - static_cast<float>(padding_.vertical()) - needH) * AlignmentOnAxis(1);
  for (int i = 0; i < n; ++i) {
    // With 3 columns, child 5 lands in column 2 of row 1; filling downwards with 3 rows, it lands
    // in column 1 of row 2.
    int cx = startAxis_ == 0 ? i % columns : i / rows;
    int cy = startAxis_ == 0 ? i / columns : i % rows;
    // Mirroring happens within the used cells, so the block stays where alignment put it: of 3
    // used columns, 0 becomes 2.
    if (startCorner_ % 2 == 1) cx = usedColumns - 1 - cx;  // right corners fill leftwards
    if (startCorner_ >= 2) cy = usedRows - 1 - cy;         // lower corners fill upwards
    Place(*children[static_cast<size_t>(i)], 0, x0 + static_cast<float>(cx) * (cellSize_.x + spacing_.x), cellSize_.x);
    Place(*children[static_cast<size_t>(i)], 1, y0 + static_cast<float>(cy) * (cellSize_.y + spacing_.y), cellSize_.y);
  }
}

// ---------------------------------------------------------------------------------------------------
// Immediate rebuild
// ---------------------------------------------------------------------------------------------------
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
  if (!root) return;
  std::vector<Transform*> level{root};
  while (!level.empty()) {  // breadth first: parents before children
    std::vector<Transform*> next;
    for (Transform* t : level) {
      // Skipping an inactive object drops its whole subtree, as its children are not queued.
      if (!t->gameObject()->activeInHierarchy()) continue;
      // SetLayout sets the child rects that groups on the next level read. An object without an
      // enabled group is still descended through, so groups further down are reached.
      if (auto* g = t->gameObject()->GetComponent<LayoutGroup>(); g && g->isActiveAndEnabled()) g->SetLayout();
      next.insert(next.end(), t->children().begin(), t->children().end());
    }
    level = std::move(next);
  }
}

// The argument is not used: the change is noted without naming a particular rect.
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform*) { RectTransform::NoteChange(); }

}  // namespace engine
