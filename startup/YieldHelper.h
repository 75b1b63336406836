// Hosts frame tasks that belong to no particular component. It is a scene service, so a restart
// stops every task started through it.
#pragma once

#include "engine/FrameTask.h"
#include "startup/SingtonMng.h"

namespace redoubt {

class YieldHelper : public engine::Component, public ISington {
  REDOUBT_HOST_CLASS(YieldHelper, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}

  static YieldHelper* instance() { return SingtonMng::GetMono<YieldHelper>(); }
  static engine::TaskHandle StartYield(engine::FrameTask routine) { return instance()->StartTask(std::move(routine)); }
  static void StopYield(const engine::TaskHandle& handle) {
    if (auto* helper = instance()) helper->StopTask(handle);
  }

  void SingtonInit() override {}
};

}  // namespace redoubt
