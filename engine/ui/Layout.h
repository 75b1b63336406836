// Automatic layout: layout elements state sizes, layout groups place their active children.
//
//   LayoutElement          min / preferred / flexible sizes (−1: not set), or out of layout
//   HorizontalLayoutGroup  children side by side, left to right
//   VerticalLayoutGroup    children stacked, top to bottom
//   GridLayoutGroup        children in cells of one size
//   LayoutRebuilder        runs the groups of a subtree at once
//
// Groups run in the UI's per-frame pass whenever any rect changed (parents before children); a
// child's preferred size is its LayoutElement's, else its own group's, else its graphic's.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"

namespace engine {

struct RectOffset {
  REDOUBT_PLAIN_CLASS(RectOffset)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::left>("left");
    d.template field<&Self::right>("right");
    d.template field<&Self::top>("top");
    d.template field<&Self::bottom>("bottom");
  }
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

class LayoutElement : public Component {
  REDOUBT_CLASS(LayoutElement, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::ignoreLayout, &Self::SetIgnoreLayout>("ignoreLayout");
    d.template property<&Self::minWidth, &Self::SetMinWidth>("minWidth");
    d.template property<&Self::minHeight, &Self::SetMinHeight>("minHeight");
    d.template property<&Self::preferredWidth, &Self::SetPreferredWidth>("preferredWidth");
    d.template property<&Self::preferredHeight, &Self::SetPreferredHeight>("preferredHeight");
    d.template property<&Self::flexibleWidth, &Self::SetFlexibleWidth>("flexibleWidth");
    d.template property<&Self::flexibleHeight, &Self::SetFlexibleHeight>("flexibleHeight");
  }

  bool ignoreLayout() const { return ignoreLayout_; }
  void SetIgnoreLayout(bool v) { Set(ignoreLayout_, v); }
  float minWidth() const { return size_[0]; }
  void SetMinWidth(float v) { Set(size_[0], v); }
  float minHeight() const { return size_[1]; }
  void SetMinHeight(float v) { Set(size_[1], v); }
  float preferredWidth() const { return size_[2]; }
  void SetPreferredWidth(float v) { Set(size_[2], v); }
  float preferredHeight() const { return size_[3]; }
  void SetPreferredHeight(float v) { Set(size_[3], v); }
  float flexibleWidth() const { return size_[4]; }
  void SetFlexibleWidth(float v) { Set(size_[4], v); }
  float flexibleHeight() const { return size_[5]; }
  void SetFlexibleHeight(float v) { Set(size_[5], v); }

  void OnEnable() override { RectTransform::NoteChange(); }
  void OnDisable() override { RectTransform::NoteChange(); }

 private:
  template <class T>
  void Set(T& slot, T v) {
    if (slot == v) return;
    slot = v;
    RectTransform::NoteChange();
  }
  bool ignoreLayout_ = false;
  float size_[6] = {-1, -1, -1, -1, -1, -1};
};

// Sizes of a child as layout sees them, on one axis (0 horizontal, 1 vertical).
struct LayoutSizes {
  float min = 0, preferred = 0, flexible = 0;
  static LayoutSizes Of(const RectTransform& child, int axis);
  static bool Ignored(const RectTransform& child);
};

class LayoutGroup : public Component {
  REDOUBT_CLASS(LayoutGroup, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::padding, &Self::SetPadding>("padding");
    d.template property<&Self::childAlignment, &Self::SetChildAlignment>("childAlignment");
  }

  // TextAnchor: 0 upper left … 8 lower right, row by row.
  enum Alignment { UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

  RectOffset padding() const { return padding_; }
  void SetPadding(RectOffset p) { padding_ = p; RectTransform::NoteChange(); }
  int childAlignment() const { return childAlignment_; }
  void SetChildAlignment(int a) { childAlignment_ = a < 0 || a > 8 ? 0 : a; RectTransform::NoteChange(); }

  // Places the children now.
  virtual void SetLayout() = 0;
  // The size this group wants on an axis, from its children.
  virtual LayoutSizes Measure(int axis) const = 0;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  std::vector<RectTransform*> LayoutChildren() const;
  // Fraction of free space before the children on an axis (0 start, 0.5 centre, 1 end; y from the top).
  float AlignmentOnAxis(int axis) const;
  static void Place(RectTransform& child, int axis, float pos, float size);

  RectOffset padding_;
  int childAlignment_ = UpperLeft;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  REDOUBT_CLASS(HorizontalOrVerticalLayoutGroup, LayoutGroup)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::spacing, &Self::SetSpacing>("spacing");
    d.template property<&Self::childControlWidth, &Self::SetChildControlWidth>("childControlWidth");
    d.template property<&Self::childControlHeight, &Self::SetChildControlHeight>("childControlHeight");
    d.template property<&Self::childForceExpandWidth, &Self::SetChildForceExpandWidth>("childForceExpandWidth");
    d.template property<&Self::childForceExpandHeight, &Self::SetChildForceExpandHeight>("childForceExpandHeight");
  }

  float spacing() const { return spacing_; }
  void SetSpacing(float v) { spacing_ = v; RectTransform::NoteChange(); }
  bool childControlWidth() const { return control_[0]; }
  void SetChildControlWidth(bool v) { control_[0] = v; RectTransform::NoteChange(); }
  bool childControlHeight() const { return control_[1]; }
  void SetChildControlHeight(bool v) { control_[1] = v; RectTransform::NoteChange(); }
  bool childForceExpandWidth() const { return expand_[0]; }
  void SetChildForceExpandWidth(bool v) { expand_[0] = v; RectTransform::NoteChange(); }
  bool childForceExpandHeight() const { return expand_[1]; }
  void SetChildForceExpandHeight(bool v) { expand_[1] = v; RectTransform::NoteChange(); }

  void SetLayout() override;
  LayoutSizes Measure(int axis) const override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(int mainAxis) : mainAxis_(mainAxis) {}

 private:
  void LayoutAlong(const std::vector<RectTransform*>& children, int axis);
  void LayoutAcross(const std::vector<RectTransform*>& children, int axis);
  float ChildSize(const RectTransform& c, int axis) const;

  int mainAxis_;
  float spacing_ = 0;
  bool control_[2] = {true, true};
  bool expand_[2] = {true, true};
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  REDOUBT_CLASS(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)
 public:
  template <class D>
  static void Declare(D&) {}
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(0) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  REDOUBT_CLASS(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)
 public:
  template <class D>
  static void Declare(D&) {}
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(1) {}
};

class GridLayoutGroup : public LayoutGroup {
  REDOUBT_CLASS(GridLayoutGroup, LayoutGroup)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::cellSize, &Self::SetCellSize>("cellSize");
    d.template property<&Self::spacing, &Self::SetSpacing>("spacing");
    d.template property<&Self::startCorner, &Self::SetStartCorner>("startCorner");
    d.template property<&Self::startAxis, &Self::SetStartAxis>("startAxis");
    d.template property<&Self::constraint, &Self::SetConstraint>("constraint");
    d.template property<&Self::constraintCount, &Self::SetConstraintCount>("constraintCount");
  }

  enum Corner { CornerUpperLeft = 0, CornerUpperRight, CornerLowerLeft, CornerLowerRight };
  enum Constraint { Flexible = 0, FixedColumnCount, FixedRowCount };

  Vector2 cellSize() const { return cellSize_; }
  void SetCellSize(Vector2 v) { cellSize_ = v; RectTransform::NoteChange(); }
  Vector2 spacing() const { return spacing_; }
  void SetSpacing(Vector2 v) { spacing_ = v; RectTransform::NoteChange(); }
  int startCorner() const { return startCorner_; }
  void SetStartCorner(int v) { startCorner_ = v; RectTransform::NoteChange(); }
  int startAxis() const { return startAxis_; }
  void SetStartAxis(int v) { startAxis_ = v; RectTransform::NoteChange(); }
  int constraint() const { return constraint_; }
  void SetConstraint(int v) { constraint_ = v; RectTransform::NoteChange(); }
  int constraintCount() const { return constraintCount_; }
  void SetConstraintCount(int v) { constraintCount_ = v < 1 ? 1 : v; RectTransform::NoteChange(); }

  void SetLayout() override;
  LayoutSizes Measure(int axis) const override;

 private:
  // Columns and rows for n children in a rect of this width / height.
  void Cells(int n, float width, float height, int& columns, int& rows) const;

  Vector2 cellSize_{100, 100};
  Vector2 spacing_;
  int startCorner_ = CornerUpperLeft;
  int startAxis_ = 0;  // 0 fills rows first, 1 columns first
  int constraint_ = Flexible;
  int constraintCount_ = 2;
};

class LayoutRebuilder {
  REDOUBT_PLAIN_CLASS(LayoutRebuilder)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::ForceRebuildLayoutImmediate>("ForceRebuildLayoutImmediate");
    d.template function<&Self::MarkLayoutForRebuild>("MarkLayoutForRebuild");
  }
  // Runs every enabled layout group in the subtree now, parents first.
  static void ForceRebuildLayoutImmediate(RectTransform* root);
  // Lets the next UI pass run the layout.
  static void MarkLayoutForRebuild(RectTransform* root);
};

}  // namespace engine
