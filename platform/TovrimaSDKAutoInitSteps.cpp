/*
 * Passes each start-up step on to its SDK wrapper and reports through `finish`. The ads step hands
 * `finish` to its wrapper, so it reports later, once the network is ready; the others report
 * before DoInit returns.
 */
#include "platform/TovrimaSDKAutoInitSteps.h"

#include "platform/TovrimaSDK_Adjust.h"
#include "platform/TovrimaSDK_AppLovinMAX.h"
#include "platform/TovrimaSDK_Bugly.h"
#include "platform/TovrimaSDK_Facebook.h"
#include "platform/TovrimaSDK_GooglePlay.h"

namespace redoubt {

void TovrimaSDK_AdjustAutoInit::DoInit(std::function<void()> finish) {
  TovrimaSDK_Adjust* adjust = TovrimaSDK_Adjust::instance();
  // Without automatic start the wrapper only receives a copy of the settings, whose Android token
  // InitManual uses later. The step still reports, because Init's count of remaining steps would
  // otherwise never reach zero.
  if (!isAutoActive) {
    auto kept = std::make_shared<TovrimaSDK_AdjustAutoInit>();
    kept->ANDROID_APP_TOKEN = ANDROID_APP_TOKEN;
    kept->IOS_APP_TOKEN = IOS_APP_TOKEN;
    kept->PURCHASE_ENV = PURCHASE_ENV;
    adjust->PreInit(std::move(kept));
    finish();
    return;
  }
  adjust->InitAdjust(ANDROID_APP_TOKEN);
  finish();
  adjust->isInit = true;
  // Verification started here runs in production, whatever environment the asset holds.
  PURCHASE_ENV = AdjustEnvironment::Production;
  adjust->InitPurchase(ANDROID_APP_TOKEN, static_cast<int>(PURCHASE_ENV));
}

void TovrimaSDK_AppLovinMAXAutoInit::DoInit(std::function<void()> finish) { TovrimaSDK_AppLovinMAX::instance()->Init(std::move(finish)); }

void TovrimaSDK_BuglyAutoInit::DoInit(std::function<void()> finish) {
  std::string appId = androidID;
  if (appId.empty()) appId = BuglyHelper::BuglyAppIDForAndroid();
  BuglyHelper::Init(appId);
  finish();
}

void TovrimaSDK_FaceBookAutoInit::DoInit(std::function<void()> finish) {
  TovrimaSDK_Facebook::instance()->Init();
  finish();
}

void TovrimaSDK_GooglePlayAutoInit::DoInit(std::function<void()> finish) {
  TovrimaSDK_GooglePlay::instance()->Init();
  finish();
}

void TovrimaSDK_GooglePlayPayAutoInit::DoInit(std::function<void()> finish) {
  TovrimaSDK_GooglePlayPay::instance()->Init();
  finish();
}

void TovrimaSDK_RuzLoginAutoInit::DoInit(std::function<void()> finish) { finish(); }

}  // namespace redoubt
