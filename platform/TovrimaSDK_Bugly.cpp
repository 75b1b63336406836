/*
 * Passes crash-report calls on to the one service object that Service() returns. Init does more:
 * it gathers the channel, version and device id, configures and starts the service, then attaches
 * the extras collected in a static map. SetExtra fills that map, so extras belong before Init. The
 * component class plays no part in these calls; it names its game object and gives access to the
 * singleton.
 */
#include "platform/TovrimaSDK_Bugly.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Settings.h"
#include "platform/NativeExtension.h"
#include "platform/sim/SimulatedCrashReports.h"
#include "resources/AppConfig.h"
#include "startup/SingtonMng.h"

namespace redoubt {
namespace {

// Tests that settings exist before reading them; without settings, or without the key, the result
// is empty text rather than an error.
std::string Setting(const char* key) {
  return engine::Settings::HasCurrent() && engine::Settings::Current().Has(key) ? engine::Settings::Current().Text(key) : "";
}
std::string Channel() { return AppConfig::GetChannel().value_or("default"); }
sim::SimulatedCrashReports& Service() { return sim::SimulatedCrashReports::Current(); }

}  // namespace

TovrimaSDK_Bugly* TovrimaSDK_Bugly::instance() { return SingtonMng::GetMonoDontDestroy<TovrimaSDK_Bugly>(); }
void TovrimaSDK_Bugly::SingtonInit() { gameObject()->SetName(receiver); }

std::string BuglyHelper::BuglyAppIDForAndroid() { return Setting("bugly_app_id_android"); }
std::string BuglyHelper::BuglyAppIDForiOS() { return Setting("bugly_app_id_ios"); }

void BuglyHelper::Init(const std::string& id) {
  auto& service = Service();
  SetLogEnable(false);
  // Without an AppConfig instance, the application's own version is reported instead.
  const std::string version = AppConfig::instance() ? AppConfig::instance()->version : engine::Application::version();
  // An answer that is not text counts as no device id and is passed on as an empty string.
  const NativeValue deviceId = NativeExtension::TryCall("GetDeviceId", {});
  service.Configure(Channel(), version, deviceId.isText() ? deviceId.textValue() : "");
  // Follows Configure, so channel, version and device id are already set when the service starts.
  service.Start(id);
  service.AttachExtras(extras);
  service.Log("info", "Init the bugly sdk");
  // Emptied once handed over, so a second Init does not attach the same extras again.
  extras.clear();
  service.SetChannel(Channel());
}

void BuglyHelper::SetLogEnable(bool enabled) { Service().SetDebug(enabled); }
void BuglyHelper::SetUserId(const std::string& uid) { Service().SetUserId(uid); }
void BuglyHelper::SetDeviceModel(const std::string& device) { Service().SetDeviceModel(device); }
void BuglyHelper::SetDeviceId(const std::string& deviceId) { Service().SetDeviceId(deviceId); }
void BuglyHelper::SetScene(int scene) { Service().SetScene(scene); }
void BuglyHelper::AddSceneData(const std::string& key, const std::string& value) { Service().AddSceneData(key, value); }
void BuglyHelper::ReportException(const std::string& name, const std::string& message, const std::string& stackTrace) {
  Service().ReportException(name, message, stackTrace);
}
void BuglyHelper::TestJavaCrash() { Service().Crash("java"); }
void BuglyHelper::TestNativeCrash() { Service().Crash("native"); }

}  // namespace redoubt
