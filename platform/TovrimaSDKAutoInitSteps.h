// The SDK start-up step kinds. Each starts one SDK wrapper
// and reports ready the way that SDK does.
#pragma once

#include <string>

#include "platform/TovrimaSDKAutoInit.h"

namespace redoubt {

// The purchase-verification environment of the attribution SDK.
enum class AdjustEnvironment { Sandbox = 0, Production = 1 };

// Attribution: started here with the Android token, or left to the scripts to start by hand.
class TovrimaSDK_AdjustAutoInit : public TovrimaSDKAutoInit {
  REDOUBT_HOST_CLASS(TovrimaSDK_AdjustAutoInit, TovrimaSDKAutoInit)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::ANDROID_APP_TOKEN>("ANDROID_APP_TOKEN");
    d.template field<&Self::IOS_APP_TOKEN>("IOS_APP_TOKEN");
    d.template field<&Self::PURCHASE_ENV>("PURCHASE_ENV");
    d.template field<&Self::isAutoActive>("isAutoActive");
  }
  std::string ANDROID_APP_TOKEN;
  std::string IOS_APP_TOKEN;
  AdjustEnvironment PURCHASE_ENV = AdjustEnvironment::Sandbox;
  bool isAutoActive = false;

  void DoInit(std::function<void()> finish) override;
};

// Ads: ready when the ad network says so, which takes a few frames.
class TovrimaSDK_AppLovinMAXAutoInit : public TovrimaSDKAutoInit {
  REDOUBT_HOST_CLASS(TovrimaSDK_AppLovinMAXAutoInit, TovrimaSDKAutoInit)
 public:
  template <class D>
  static void Declare(D&) {}
  void DoInit(std::function<void()> finish) override;
};

// Crash reports, with the Android application id (the setting "bugly_app_id_android" when empty).
class TovrimaSDK_BuglyAutoInit : public TovrimaSDKAutoInit {
  REDOUBT_HOST_CLASS(TovrimaSDK_BuglyAutoInit, TovrimaSDKAutoInit)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::androidID>("androidID");
    d.template field<&Self::iOSID>("iOSID");
  }
  std::string androidID;
  std::string iOSID;

  void DoInit(std::function<void()> finish) override;
};

class TovrimaSDK_FaceBookAutoInit : public TovrimaSDKAutoInit {
  REDOUBT_HOST_CLASS(TovrimaSDK_FaceBookAutoInit, TovrimaSDKAutoInit)
 public:
  template <class D>
  static void Declare(D&) {}
  void DoInit(std::function<void()> finish) override;
};

class TovrimaSDK_GooglePlayAutoInit : public TovrimaSDKAutoInit {
  REDOUBT_HOST_CLASS(TovrimaSDK_GooglePlayAutoInit, TovrimaSDKAutoInit)
 public:
  template <class D>
  static void Declare(D&) {}
  void DoInit(std::function<void()> finish) override;
};

class TovrimaSDK_GooglePlayPayAutoInit : public TovrimaSDKAutoInit {
  REDOUBT_HOST_CLASS(TovrimaSDK_GooglePlayPayAutoInit, TovrimaSDKAutoInit)
 public:
  template <class D>
  static void Declare(D&) {}
  void DoInit(std::function<void()> finish) override;
};

// The maker's own login needs no start-up.
class TovrimaSDK_RuzLoginAutoInit : public TovrimaSDKAutoInit {
  REDOUBT_HOST_CLASS(TovrimaSDK_RuzLoginAutoInit, TovrimaSDKAutoInit)
 public:
  template <class D>
  static void Declare(D&) {}
  void DoInit(std::function<void()> finish) override;
};

}  // namespace redoubt
