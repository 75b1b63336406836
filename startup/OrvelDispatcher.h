// Moves callbacks from other threads onto the frame loop.
//
// PostTask may be called from any thread: it only appends to a frame queue (engine/FrameQueue.h). Every
// frame the live dispatcher runs the batch queued so far, in posting order, so a
// callback may post more (they run next frame). A failing callback is logged and the rest still run.
// Tasks posted while no dispatcher exists wait until one does. The dispatcher is created by a
// start-up hook once the first scene has loaded (see InstallHost), and survives scene loads.
#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/Weak.h"

namespace redoubt {

class OrvelDispatcher : public engine::Component {
  REDOUBT_HOST_CLASS(OrvelDispatcher, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}

  using Task = std::function<void()>;

  // The live dispatcher, created first if needed (while the application is playing).
  static OrvelDispatcher* Instance();
  static void PostTask(Task task);
  // The start-up hook: creates the dispatcher if none exists and the application is playing.
  static void CheckInstance();
  static size_t QueuedCount();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static engine::Weak<OrvelDispatcher>& instanceRef();
};

}  // namespace redoubt
