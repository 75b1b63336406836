// One SDK start-up step: a configuration asset whose DoInit starts one SDK and reports when it is
// ready. A build ships one asset per SDK it starts, in the resources folder "TovrimaSDKAutoInit"
// (see SdkStepAssets.h for the form); Init starts them all by ascending `order`.
#pragma once

#include <functional>
#include <string>

#include "engine/SerializedAsset.h"

namespace redoubt {

class TovrimaSDKAutoInit : public engine::SerializedAsset {
  REDOUBT_HOST_CLASS(TovrimaSDKAutoInit, engine::SerializedAsset)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::order>("order");
  }

  // Start-up position, lower first.
  int order = 0;

  // Starts the SDK; calls `finish` exactly once, when it is ready. This base step is ready at once.
  virtual void DoInit(std::function<void()> finish);

  // "name (Type)", as the start-up log shows a step.
  std::string DisplayText() const;

  // Starts every step without waiting for one before the next; `finish` runs once after the last
  // step has reported (at once without steps). Frame loop only.
  static void Init(std::function<void()> finish);
};

}  // namespace redoubt
