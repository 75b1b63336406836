// Crash reports. `BuglyHelper.Init` (the start-up step) starts the crash-report service with the
// build's channel, version and device id; the other calls go to the service unchanged. The service's
// application ids come from the settings ("bugly_app_id_android", "bugly_app_id_ios").
#pragma once

#include <map>
#include <string>

#include "engine/Component.h"
#include "startup/ISington.h"

namespace redoubt {

// Singleton component that carries the plug-in's version text; the reporting is done by the static
// BuglyHelper.
class TovrimaSDK_Bugly : public engine::Component, public ISington {
  REDOUBT_CLASS(TovrimaSDK_Bugly, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template staticField<&Self::version>("version");
  }
  // SingtonInit gives this name to the component's game object.
  static inline std::string receiver = "SDK_Bugly";
  // The crash-report plug-in's version text.
  static inline engine::StaticValue<std::string> version{"1.0.0"};

  static TovrimaSDK_Bugly* instance();
  void SingtonInit() override;
};

// Static functions over the crash-report service; the one piece of state held here is extras.
class BuglyHelper {
  REDOUBT_PLAIN_CLASS(BuglyHelper)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::BuglyAppIDForAndroid, nullptr>("BuglyAppIDForAndroid");
    d.template property<&Self::BuglyAppIDForiOS, nullptr>("BuglyAppIDForiOS");
    d.template staticField<&Self::extras>("extras");
    d.template function<&Self::Init>("Init");
    d.template function<&Self::SetExtra>("SetExtra");
    d.template function<&Self::SetLogEnable>("SetLogEnable");
    d.template function<&Self::SetUserId>("SetUserId");
    d.template function<&Self::SetDeviceModel>("SetDeviceModel");
    d.template function<&Self::SetDeviceId>("SetDeviceId");
    d.template function<&Self::SetScene>("SetScene");
    d.template function<&Self::AddSceneData>("AddSceneData");
    d.template function<&Self::ReportException>("ReportException");
    d.template function<&Self::TestJavaCrash>("TestJavaCrash");
    d.template function<&Self::TestNativeCrash>("TestNativeCrash");
  }

  // Extras waiting for Init, which attaches them and empties the map. Setting a key twice keeps
  // the later value.
  static inline std::map<std::string, std::string> extras;
  // Empty when there are no current settings or the key is missing. Init does not read this
  // itself: its caller passes the id in.
  static std::string BuglyAppIDForAndroid();
  static std::string BuglyAppIDForiOS();

  // Call SetExtra before this and SetLogEnable(true) after it, because Init begins by switching
  // the service's debug mode off.
  static void Init(const std::string& id);
  // Writes to the map, not to the service: a value set after Init stays there until Init runs
  // again.
  static void SetExtra(const std::string& key, const std::string& value) { extras[key] = value; }
  static void SetLogEnable(bool enabled);
  static void SetUserId(const std::string& uid);
  static void SetDeviceModel(const std::string& device);
  static void SetDeviceId(const std::string& deviceId);
  static void SetScene(int scene);
  static void AddSceneData(const std::string& key, const std::string& value);
  static void ReportException(const std::string& name, const std::string& message, const std::string& stackTrace);
  static void TestJavaCrash();
  static void TestNativeCrash();
};

}  // namespace redoubt
