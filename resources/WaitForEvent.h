// A wait object that scripts trigger: a frame task waiting on it resumes on the first frame after
// TrigEvent. The bundle manager hands one to the scripts' remote-bundle hook with the bundle's file
// name in `arg`; the script triggers it with the downloaded file's path, or with none.
// Frame loop only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/ClassDecl.h"
#include "engine/FrameTask.h"

namespace redoubt {

class WaitForEvent : public std::enable_shared_from_this<WaitForEvent> {
  REDOUBT_PLAIN_CLASS(WaitForEvent)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::eventAppear>("eventAppear");
    d.template field<&Self::arg>("arg");
    d.template method<&Self::TrigEvent>("TrigEvent");
    d.template constructor<std::optional<std::string>>();
  }

  WaitForEvent() = default;
  explicit WaitForEvent(std::optional<std::string> initial) : arg(std::move(initial)) {}

  bool eventAppear = false;
  std::optional<std::string> arg;

  void TrigEvent(std::optional<std::string> value) {
    arg = std::move(value);
    eventAppear = true;
  }
  // For frame tasks: keeps waiting while the event has not appeared. The wait holds the object.
  engine::WaitUntil Wait() {
    return engine::WaitUntil{[self = shared_from_this()] { return self->eventAppear; }};
  }
};

}  // namespace redoubt
