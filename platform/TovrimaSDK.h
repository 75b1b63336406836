// A scene service with the few device calls the host makes directly (full screen at boot, and the
// same calls scripts reach through NativeExtension.TryCall, with the same argument rules).
#pragma once

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "startup/SingtonMng.h"

namespace redoubt {

class TovrimaSDK : public engine::Component, public ISington {
  REDOUBT_CLASS(TovrimaSDK, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template method<&Self::FullScreenRequest>("FullScreenRequest");
    d.template method<&Self::JumpToApp>("JumpToApp");
    d.template method<&Self::CopyTextToClipboard>("CopyTextToClipboard");
    d.template method<&Self::RestartApplication>("RestartApplication");
    d.template method<&Self::CheckPermission>("CheckPermission");
    d.template method<&Self::GetCachePath>("GetCachePath");
    d.template method<&Self::InstallAPK>("InstallAPK");
    d.template method<&Self::GetMetaDataValue>("GetMetaDataValue");
    d.template method<&Self::JoinQQGroup>("JoinQQGroup");
    d.template method<&Self::GetOSVersion>("GetOSVersion");
    d.template method<&Self::ShareImageWithSystem>("ShareImageWithSystem");
  }

  static constexpr std::string_view java_class = "com.tovrima.ane.NAPI";
  static constexpr std::string_view receiver = "TovrimaSDK";

  static TovrimaSDK* instance() { return SingtonMng::GetMono<TovrimaSDK>(); }

  void FullScreenRequest();
  // The iOS URI is not used on Android.
  void JumpToApp(const std::string& androiduri, const std::string& iosuri, const std::string& weburl);
  void CopyTextToClipboard(const std::string& text);
  void RestartApplication();
  void CheckPermission(const std::string& permission, const std::string& failText);
  std::string GetCachePath();
  bool InstallAPK(const std::string& path);
  std::string GetMetaDataValue(const std::string& key);
  // Only the key is passed; the Android answer is not used.
  void JoinQQGroup(const std::string& groupUin, const std::string& key);
  std::string GetOSVersion();
  void ShareImageWithSystem(const std::string& path, const std::string& title);

  void SingtonInit() override;
};

}  // namespace redoubt
