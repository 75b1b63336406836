#include "platform/TovrimaSDKAutoInitSteps.h"

#include "engine/Settings.h"
#include "platform/SdkStandIns.h"
#include "platform/TovrimaSDK_AppLovinMAX.h"

namespace redoubt {

void TovrimaSDK_AdjustAutoInit::DoInit(std::function<void()> finish) {
  if (!isAutoActive) {
    AttributionStandIn::HoldForManualStart(ANDROID_APP_TOKEN, IOS_APP_TOKEN);
    finish();
    return;
  }
  AttributionStandIn::Start(ANDROID_APP_TOKEN);
  finish();
  AttributionStandIn::MarkStarted();
  PURCHASE_ENV = AdjustEnvironment::Production;
  AttributionStandIn::StartPurchaseVerification(ANDROID_APP_TOKEN, PURCHASE_ENV == AdjustEnvironment::Production);
}

void TovrimaSDK_AppLovinMAXAutoInit::DoInit(std::function<void()> finish) { TovrimaSDK_AppLovinMAX::instance()->Init(std::move(finish)); }

void TovrimaSDK_BuglyAutoInit::DoInit(std::function<void()> finish) {
  std::string appId = androidID;
  if (appId.empty() && engine::Settings::HasCurrent() && engine::Settings::Current().Has("bugly_app_id_android"))
    appId = engine::Settings::Current().Text("bugly_app_id_android");
  CrashReportStandIn::Start(appId);
  finish();
}

void TovrimaSDK_FaceBookAutoInit::DoInit(std::function<void()> finish) {
  FacebookStandIn::Start();
  finish();
}

void TovrimaSDK_GooglePlayAutoInit::DoInit(std::function<void()> finish) {
  GooglePlayStandIn::Start();
  finish();
}

void TovrimaSDK_GooglePlayPayAutoInit::DoInit(std::function<void()> finish) {
  GooglePlayPayStandIn::Start();
  finish();
}

void TovrimaSDK_RuzLoginAutoInit::DoInit(std::function<void()> finish) { finish(); }

}  // namespace redoubt
