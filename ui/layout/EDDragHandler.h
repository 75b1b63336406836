// Drag arbitration between a nested control and the scrolling container above it: at the start of
// a drag the handler's onBeginDrag callback gets the drag's direction and may AcceptDrag(); a drag
// not taken goes, begin to end, to the nearest EDDragReceiver above, which hands it to the drag
// handlers of its own object (typically a scroll view).
#pragma once

#include <functional>
#include <memory>

#include "engine/Component.h"
#include "engine/input/PointerEventData.h"

namespace redoubt {

class EDDragReceiver : public engine::Component {
  REDOUBT_CLASS(EDDragReceiver, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::OnBeginDrag>("OnBeginDrag");
    d.template method<&Self::OnDrag>("OnDrag");
    d.template method<&Self::OnEndDrag>("OnEndDrag");
  }
  void OnBeginDrag(engine::PointerEventData& e);
  void OnDrag(engine::PointerEventData& e);
  void OnEndDrag(engine::PointerEventData& e);

 private:
  template <class I>
  I* Find(I*& cache, bool& looked);
  engine::IBeginDragHandler* begin_ = nullptr;
  engine::IDragHandler* drag_ = nullptr;
  engine::IEndDragHandler* end_ = nullptr;
  bool lookedBegin_ = false, lookedDrag_ = false, lookedEnd_ = false;
};

class EDDragHandler : public engine::Component,
                      public engine::IPointerDownHandler,
                      public engine::IBeginDragHandler,
                      public engine::IDragHandler,
                      public engine::IEndDragHandler {
  REDOUBT_CLASS(EDDragHandler, engine::Component)
 public:
  using Data = std::shared_ptr<engine::PointerEventData>;
  template <class D>
  static void Declare(D& d) {
    d.template property<nullptr, &Self::SetOnBeginDrag>("onBeginDrag");
    d.template property<nullptr, &Self::SetOnDrag>("onDrag");
    d.template property<nullptr, &Self::SetOnEndDrag>("onEndDrag");
    d.template field<&Self::receiver>("receiver");
    d.template field<&Self::isAcceptDrag>("isAcceptDrag");
    d.template field<&Self::startPos>("startPos");
    d.template method<&Self::AcceptDrag>("AcceptDrag");
    d.template method<&Self::OnPointerDown>("OnPointerDown");
    d.template method<&Self::OnBeginDrag>("OnBeginDrag");
    d.template method<&Self::OnDrag>("OnDrag");
    d.template method<&Self::OnEndDrag>("OnEndDrag");
  }
  engine::Weak<EDDragReceiver> receiver;
  bool isAcceptDrag = false;
  engine::Vector2 startPos;

  void SetOnBeginDrag(std::function<void(Data, engine::Vector2)> f) { onBeginDrag_ = std::move(f); }
  void SetOnDrag(std::function<void(Data)> f) { onDrag_ = std::move(f); }
  void SetOnEndDrag(std::function<void(Data)> f) { onEndDrag_ = std::move(f); }
  void AcceptDrag() { isAcceptDrag = true; }

  void OnEnable() override;
  void OnPointerDown(engine::PointerEventData& e) override { startPos = e.position; }
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 private:
  std::function<void(Data, engine::Vector2)> onBeginDrag_;
  std::function<void(Data)> onDrag_, onEndDrag_;
};

}  // namespace redoubt
