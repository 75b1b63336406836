// Events the controls raise: listeners added by host code or scripts, called in the order they were
// added. A listener may add or remove listeners while the event runs: the call goes over the list
// as it stood when Invoke began, skipping listeners removed meanwhile.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/ClassDecl.h"

namespace engine {

template <class... A>
class UIEvent {
 public:
  using Listener = std::function<void(A...)>;
  // Returns an id for RemoveListenerById.
  int AddListener(Listener f) {
    listeners_.push_back({next_, std::move(f)});
    return next_++;
  }
  void RemoveListenerById(int id) { std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; }); }
  void RemoveAllListeners() { listeners_.clear(); }
  int GetListenerCount() const { return static_cast<int>(listeners_.size()); }
  void Invoke(A... args) {
    if (listeners_.empty()) return;
    auto calling = listeners_;
    for (const Entry& e : calling) {
      bool present = std::any_of(listeners_.begin(), listeners_.end(), [&](const Entry& l) { return l.id == e.id; });
      if (present && e.fn) e.fn(args...);
    }
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int next_ = 1;
};

// The members every event shows scripts, declared on the event class itself (the binding calls
// members of the declared class).
#define REDOUBT_UI_EVENT_MEMBERS                                                        \
 public:                                                                               \
  int AddListener(Listener f) { return UIEvent::AddListener(std::move(f)); }           \
  void RemoveListener(int id) { RemoveListenerById(id); }                              \
  void RemoveAllListeners() { UIEvent::RemoveAllListeners(); }                         \
  int GetListenerCount() const { return UIEvent::GetListenerCount(); }                 \
  template <class D>                                                                   \
  static void Declare(D& d) {                                                          \
    d.template method<&Self::AddListener>("AddListener");                              \
    d.template method<&Self::RemoveListener>("RemoveListener");                        \
    d.template method<&Self::RemoveAllListeners>("RemoveAllListeners");                \
    d.template method<&Self::GetListenerCount>("GetListenerCount");                    \
  }

class ButtonClickedEvent : public UIEvent<> {
  REDOUBT_PLAIN_CLASS(ButtonClickedEvent)
  REDOUBT_UI_EVENT_MEMBERS
};
class ToggleEvent : public UIEvent<bool> {
  REDOUBT_PLAIN_CLASS(ToggleEvent)
  REDOUBT_UI_EVENT_MEMBERS
};
class SliderEvent : public UIEvent<float> {
  REDOUBT_PLAIN_CLASS(SliderEvent)
  REDOUBT_UI_EVENT_MEMBERS
};
class DropdownEvent : public UIEvent<int> {
  REDOUBT_PLAIN_CLASS(DropdownEvent)
  REDOUBT_UI_EVENT_MEMBERS
};
class InputFieldEvent : public UIEvent<std::string> {
  REDOUBT_PLAIN_CLASS(InputFieldEvent)
  REDOUBT_UI_EVENT_MEMBERS
};

}  // namespace engine
