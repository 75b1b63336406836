#include "platform/TovrimaSDKAutoInit.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "engine/Log.h"
#include "platform/SdkStepAssets.h"
#include "startup/ExceptionHandler.h"

namespace redoubt {

void TovrimaSDKAutoInit::DoInit(std::function<void()> finish) { finish(); }

std::string TovrimaSDKAutoInit::DisplayText() const { return name() + " (" + std::string(GetClass().name) + ")"; }

void TovrimaSDKAutoInit::Init(std::function<void()> finish) {
  auto steps = LoadSdkStepAssets();
  std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a->order < b->order; });
  if (steps.empty()) {
    if (finish) finish();
    return;
  }
  auto remaining = std::make_shared<size_t>(steps.size());
  auto stepDone = [remaining, finish = std::move(finish)] {
    if (--*remaining == 0 && finish) finish();
  };
  for (const auto& step : steps) {
    std::string text = step->DisplayText();
    engine::Log::Info("[SDK Init] " + text);
    // Each step counts once, however often its SDK reports: a second report must not end the start-up early.
    auto reported = std::make_shared<bool>(false);
    auto report = [reported, stepDone, text] {
      if (*reported) {
        ExceptionHandler::HandleImpossible("SDK start-up step " + text + " reported ready twice");
        return;
      }
      *reported = true;
      stepDone();
    };
    try {
      step->DoInit(report);
    } catch (const std::exception& e) {
      // A step that fails cannot report; the game goes on without that SDK rather than waiting for ever.
      ExceptionHandler::HandleNormalException("SDK start-up step " + text + " failed: " + e.what());
      if (!*reported) report();
    }
  }
}

}  // namespace redoubt
