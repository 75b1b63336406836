// Reads the SDK start-up step assets of the build.
//
// They are the files "*.asset" below the built-in resources folder "TovrimaSDKAutoInit"
// (<package>/Resources/TovrimaSDKAutoInit/, subfolders included), in path order, each a serialised
// asset named by its file name without extension:
//
//   {"class": "TovrimaSDK_BuglyAutoInit", "values": {"order": 3, "androidID": "..."}}
//
// "class" is TovrimaSDKAutoInit or one of its step kinds (TovrimaSDKAutoInitSteps.h); "values" sets
// the step's declared fields by name. This is the form the engine's Resources folder keeps serialised
// assets in, so the reader can become Resources::LoadAll<TovrimaSDKAutoInit>("TovrimaSDKAutoInit").
// A file that is not such an asset is reported and skipped. Frame loop only.
#pragma once

#include <memory>
#include <vector>

#include "platform/TovrimaSDKAutoInit.h"

namespace redoubt {

std::vector<std::shared_ptr<TovrimaSDKAutoInit>> LoadSdkStepAssets();

}  // namespace redoubt
