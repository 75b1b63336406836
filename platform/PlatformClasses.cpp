#include "platform/PlatformClasses.h"

#include "engine/AuthoredValues.h"
#include "engine/RawImage.h"
#include "engine/VideoPlayer.h"
#include "platform/AndroidDevTools.h"
#include "platform/LoginResultData.h"
#include "platform/MediaPlayerLuaInterface.h"
#include "platform/NativeCommandReceiver.h"
#include "platform/NativeExtensionPlugin.h"
#include "platform/SdkStandIns.h"
#include "platform/TovrimaSDK.h"
#include "platform/TovrimaSDKAutoInitSteps.h"
#include "platform/TovrimaSDKUI.h"

namespace redoubt {

void RegisterPlatformClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  engine::ClassRegistry::Add<AndroidDevTools, NativeExtensionBase, NativeExtension, NativeExtensionPlugin, TovrimaSDK,
                             LoginResultData, AdsStandIn, NativeCommandReceiver>();
  engine::AuthoredClasses::Add<engine::VideoPlayer, engine::RawImage, MediaPlayerLuaInterface, TovrimaSDKUI,
                               TovrimaSDKAutoInit, TovrimaSDK_AdjustAutoInit, TovrimaSDK_AppLovinMAXAutoInit,
                               TovrimaSDK_BuglyAutoInit, TovrimaSDK_FaceBookAutoInit, TovrimaSDK_GooglePlayAutoInit,
                               TovrimaSDK_GooglePlayPayAutoInit, TovrimaSDK_RuzLoginAutoInit>();
}

}  // namespace redoubt
