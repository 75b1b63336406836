// A reference that reads null once its object is destroyed. Cheap to copy; frame loop only.
#pragma once

#include <type_traits>
#include <utility>

#include "engine/Object.h"

namespace engine {

// Holds a counted anchor rather than the object, so get() can be asked after the object's end: it
// reads the anchor's target and yields null when that is cleared.
template <class T>
class Weak {
 public:
  Weak() = default;
  Weak(std::nullptr_t) {}  // NOLINT: null converts implicitly
  Weak(T* object) {        // NOLINT: a pointer converts implicitly
    if (object && !object->IsDestroyed()) Attach(static_cast<Object*>(object)->Anchor());
  }
  // Goes through get(), so converting a reference whose object is gone gives an empty one.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Weak(const Weak<U>& other) : Weak(static_cast<T*>(other.get())) {}  // NOLINT
  Weak(const Weak& other) { Attach(other.anchor_); }
  // Takes over the other's count, so refs stays unchanged.
  Weak(Weak&& other) noexcept : anchor_(std::exchange(other.anchor_, nullptr)) {}
  // The by-value parameter serves copy and move; after the swap its destructor releases the old
  // anchor.
  Weak& operator=(Weak other) noexcept {
    std::swap(anchor_, other.anchor_);
    return *this;
  }
  ~Weak() { Detach(); }

  T* get() const { return anchor_ && anchor_->target ? static_cast<T*>(anchor_->target) : nullptr; }
  T* operator->() const { return get(); }
  // Needs a live target; test the reference first.
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // Two references to different destroyed objects compare equal, as both read null.
  friend bool operator==(const Weak& a, const Weak& b) { return a.get() == b.get(); }
  friend bool operator==(const Weak& a, std::nullptr_t) { return a.get() == nullptr; }
  void reset() { Detach(); }

 private:
  // Overwrites anchor_ without releasing it, so call it only on an empty reference.
  void Attach(detail::WeakAnchor* anchor) {
    anchor_ = anchor;
    if (anchor_) ++anchor_->refs;
  }
  void Detach() {
    if (anchor_ && --anchor_->refs == 0) delete anchor_;
    anchor_ = nullptr;
  }
  detail::WeakAnchor* anchor_ = nullptr;
};

}  // namespace engine
