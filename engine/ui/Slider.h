// A slider: a value between minValue and maxValue (whole numbers when asked), set by scripts or by
// pressing and dragging along its rect; the fill and handle rects follow it. onValueChanged runs
// only when the value actually changes (a set to the same value, or one clamped back to it, is
// silent).
#pragma once

#include <memory>

#include "engine/ui/Selectable.h"

namespace engine {

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
  REDOUBT_CLASS(Slider, Selectable)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::minValue, &Self::SetMinValue>("minValue");
    d.template property<&Self::maxValue, &Self::SetMaxValue>("maxValue");
    d.template property<&Self::wholeNumbers, &Self::SetWholeNumbers>("wholeNumbers");
    d.template property<&Self::value, &Self::SetValue>("value");
    d.template property<&Self::normalizedValue, &Self::SetNormalizedValue>("normalizedValue");
    d.template property<&Self::directionNumber, &Self::SetDirectionNumber>("direction");
    d.template property<&Self::fillRect, &Self::SetFillRect>("fillRect");
    d.template property<&Self::handleRect, &Self::SetHandleRect>("handleRect");
    d.template property<&Self::onValueChanged, nullptr>("onValueChanged");
    d.template method<&Self::SetValueWithoutNotify>("SetValueWithoutNotify");
  }
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  float minValue() const { return min_; }
  void SetMinValue(float v);
  float maxValue() const { return max_; }
  void SetMaxValue(float v);
  bool wholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool v);
  float value() const { return value_; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  // 0 at minValue, 1 at maxValue (0 when they are equal).
  float normalizedValue() const;
  void SetNormalizedValue(float t);
  int directionNumber() const { return static_cast<int>(direction_); }
  void SetDirectionNumber(int d);
  RectTransform* fillRect() const { return fill_.get(); }
  void SetFillRect(RectTransform* r);
  RectTransform* handleRect() const { return handle_.get(); }
  void SetHandleRect(RectTransform* r);
  const std::shared_ptr<SliderEvent>& onValueChanged() const { return onValueChanged_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

 private:
  float Clamped(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void FollowPointer(const PointerEventData& e);

  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
  Direction direction_ = Direction::LeftToRight;
  Weak<RectTransform> fill_, handle_;
  std::shared_ptr<SliderEvent> onValueChanged_ = std::make_shared<SliderEvent>();
};

}  // namespace engine
