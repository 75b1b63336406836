/*
 * Sends each drag down one of two paths, chosen at its start. OnBeginDrag clears isAcceptDrag, the
 * callback may set it, and OnDrag and OnEndDrag only read it, so a drag keeps its path unless the
 * flag is changed from outside. The press has to come first, because it records the startPos the
 * direction is measured from.
 */
#include "ui/layout/EDDragHandler.h"

#include "engine/GameObject.h"

namespace redoubt {

// Sets looked before searching, so a miss is remembered as a null cache and not searched for
// again.
template <class I>
I* EDDragReceiver::Find(I*& cache, bool& looked) {
  if (!looked) {
    looked = true;
    for (const auto& c : gameObject()->components())
      if (c.get() != this)
        if (I* h = dynamic_cast<I*>(c.get())) {
          cache = h;
          break;
        }
  }
  return cache;
}

void EDDragReceiver::OnBeginDrag(engine::PointerEventData& e) {
  if (auto* h = Find(begin_, lookedBegin_)) h->OnBeginDrag(e);
}
void EDDragReceiver::OnDrag(engine::PointerEventData& e) {
  if (auto* h = Find(drag_, lookedDrag_)) h->OnDrag(e);
}
void EDDragReceiver::OnEndDrag(engine::PointerEventData& e) {
  if (auto* h = Find(end_, lookedEnd_)) h->OnEndDrag(e);
}

void EDDragHandler::OnEnable() {
  // Starting at the parent leaves out a receiver on this same object.
  engine::GameObject* parent = gameObject()->ParentObject();
  receiver = parent ? parent->GetInterfaceInParent<EDDragReceiver>() : nullptr;
}

void EDDragHandler::OnBeginDrag(engine::PointerEventData& e) {
  isAcceptDrag = false;
  if (onBeginDrag_) {
    engine::Vector2 d = e.position - startPos;
    float length = d.magnitude();
    // The callback may destroy this handler, so the weak handle is tested before any member is
    // read again.
    engine::Weak<EDDragHandler> alive(this);
    // From (100,100) to (103,104) the length is 5 and the direction (0.6,0.8); the threshold
    // avoids dividing by zero.
    onBeginDrag_(engine::SharedEventData(e), length > 1e-5f ? d / length : engine::Vector2{});
    if (!alive) return;
  }
  if (!isAcceptDrag && receiver) receiver->OnBeginDrag(e);
}

void EDDragHandler::OnDrag(engine::PointerEventData& e) {
  if (isAcceptDrag) {
    if (onDrag_) onDrag_(engine::SharedEventData(e));
  } else if (receiver) {
    receiver->OnDrag(e);
  }
}

void EDDragHandler::OnEndDrag(engine::PointerEventData& e) {
  if (isAcceptDrag) {
    if (onEndDrag_) onEndDrag_(engine::SharedEventData(e));
  } else if (receiver) {
    receiver->OnEndDrag(e);
  }
}

}  // namespace redoubt
