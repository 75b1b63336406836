/*
 * Forwards each device call to a static method of one Java class. The Java method names are plain
 * strings matched at run time and case-sensitive, so a misspelt one still compiles. Calls with a
 * template argument state the Java return type; the others expect no result.
 */
#include "platform/TovrimaSDK.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/AndroidDevTools.h"

namespace redoubt {

// Renames the object to `receiver`, so that a lookup by name, like the one in
// NativeMessages::Deliver, can find it.
void TovrimaSDK::SingtonInit() { gameObject()->SetName(std::string(receiver)); }

void TovrimaSDK::FullScreenRequest() { AndroidDevTools::CallJavaStatic(java_class, "FullScreenRequest"); }

// Java gets two arguments, the Android URI and then the web address.
void TovrimaSDK::JumpToApp(const std::string& androiduri, const std::string&, const std::string& weburl) {
  AndroidDevTools::CallJavaStatic(java_class, "jumpToApp", {androiduri, weburl});
}

void TovrimaSDK::CopyTextToClipboard(const std::string& text) {
  AndroidDevTools::CallJavaStatic(java_class, "copyTextToClipboard", {text});
}

void TovrimaSDK::RestartApplication() { AndroidDevTools::CallJavaStatic(java_class, "restartApplication"); }

void TovrimaSDK::CheckPermission(const std::string& permission, const std::string& failText) {
  AndroidDevTools::CallJavaStatic(java_class, "checkPermission", {permission, failText});
}

std::string TovrimaSDK::GetCachePath() { return AndroidDevTools::CallJavaStatic<std::string>(java_class, "getCachePath"); }

bool TovrimaSDK::InstallAPK(const std::string& path) {
  // Logged before the call, so the path is on record whatever the installer does.
  engine::Log::Info("Start Install APK " + path);
  return AndroidDevTools::CallJavaStatic<bool>(java_class, "installApp", {path});
}

std::string TovrimaSDK::GetMetaDataValue(const std::string& key) {
  return AndroidDevTools::CallJavaStatic<std::string>(java_class, "getMetaDataValue", {key});
}

void TovrimaSDK::JoinQQGroup(const std::string&, const std::string& key) {
  // The bool return type is still stated although the result is dropped.
  AndroidDevTools::CallJavaStatic<bool>(java_class, "joinQQGroup", {key});
}

std::string TovrimaSDK::GetOSVersion() { return AndroidDevTools::CallJavaStatic<std::string>(java_class, "getOSVersion"); }

void TovrimaSDK::ShareImageWithSystem(const std::string& path, const std::string& title) {
  AndroidDevTools::CallJavaStatic(java_class, "shareImageWithSystem", {path, title});
}

}  // namespace redoubt
