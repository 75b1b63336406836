#include "platform/TovrimaSDK_Bugly.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Settings.h"
#include "platform/NativeExtension.h"
#include "platform/sim/SimulatedDevice.h"
#include "resources/AppConfig.h"
#include "startup/SingtonMng.h"

namespace redoubt {
namespace {

std::string Setting(const char* key) {
  return engine::Settings::HasCurrent() && engine::Settings::Current().Has(key) ? engine::Settings::Current().Text(key) : "";
}
std::string Channel() { return AppConfig::GetChannel().value_or("default"); }
void Call(const std::string& call) { sim::SimulatedCrashReports::Current().calls.push_back(call); }

}  // namespace

TovrimaSDK_Bugly* TovrimaSDK_Bugly::instance() { return SingtonMng::GetMonoDontDestroy<TovrimaSDK_Bugly>(); }
void TovrimaSDK_Bugly::SingtonInit() { gameObject()->SetName(receiver); }

std::string BuglyHelper::BuglyAppIDForAndroid() { return Setting("bugly_app_id_android"); }
std::string BuglyHelper::BuglyAppIDForiOS() { return Setting("bugly_app_id_ios"); }

void BuglyHelper::Init(const std::string& id) {
  auto& service = sim::SimulatedCrashReports::Current();
  SetLogEnable(false);
  service.channel = Channel();
  service.version = AppConfig::instance ? AppConfig::instance->version : engine::Application::version();
  const NativeValue deviceId = NativeExtension::TryCall("GetDeviceId", {});
  service.deviceId = deviceId.isText() ? deviceId.textValue() : "";
  Call("configure " + service.channel + " " + service.version + " " + service.deviceId);
  service.appId = id;
  service.started = true;
  Call("start " + id);
  service.attachedExtras = extras;
  Call("log info Init the bugly sdk");
  extras.clear();
  Call("channel " + Channel());
}

void BuglyHelper::SetLogEnable(bool enabled) {
  sim::SimulatedCrashReports::Current().debug = enabled;
  Call(std::string("debug ") + (enabled ? "on" : "off"));
}
void BuglyHelper::SetUserId(const std::string& uid) { Call("user " + uid); }
void BuglyHelper::SetDeviceModel(const std::string& device) { Call("model " + device); }
void BuglyHelper::SetDeviceId(const std::string& deviceId) { Call("device " + deviceId); }
void BuglyHelper::SetScene(int scene) { Call("scene " + std::to_string(scene)); }
void BuglyHelper::AddSceneData(const std::string& key, const std::string& value) { Call("scene data " + key + " " + value); }
void BuglyHelper::ReportException(const std::string& name, const std::string& message, const std::string& stackTrace) {
  Call("exception " + name + " " + message + " " + stackTrace);
}
void BuglyHelper::TestJavaCrash() { Call("crash java"); }
void BuglyHelper::TestNativeCrash() { Call("crash native"); }

}  // namespace redoubt
