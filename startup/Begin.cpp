/*
 * Runs the boot as one straight sequence in Start, which returns early when the manifest does not
 * load or the version check asks for a restart. The version helpers depend on their arguments
 * alone; CheckVersion applies them to the loaded manifest and the update folder. Control leaves
 * this component through the callback given to the SDK start-up.
 */
#include "startup/Begin.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/NativeExtension.h"
#include "platform/TovrimaSDK.h"
#include "platform/TovrimaSDKUI.h"
#include "platform/TovrimaUserCenter.h"
#include "resources/AppConfig.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/ContentInstaller.h"
#include "resources/AtlasRelative.h"
#include "resources/QuobeALG.h"
#include "startup/DevelopmentTips.h"
#include "startup/ExceptionHandler.h"
#include "startup/LuaHelper.h"
#include "startup/QuickAcessUtils.h"
#include "startup/SLuaEntry.h"
#include "ui/layout/NotchAdjust.h"
#include "ui/text/TText.h"

namespace redoubt {

std::optional<Begin::Version> Begin::ParseVersion(const std::string& text) {
  size_t point = text.rfind('.');
  if (point == std::string::npos || point + 1 == text.size()) return std::nullopt;
  long build = 0;
  const char* first = text.data() + point + 1;
  const char* last = text.data() + text.size();
  // from_chars stops at the first character that is not part of the number, so "1.3.20b" reads 20
  // but leaves `end` short of `last` and is rejected. A number too large for long sets `ec`.
  auto [end, ec] = std::from_chars(first, last, build);
  if (ec != std::errc() || end != last) return std::nullopt;
  return Version{build, text.substr(0, point)};
}

bool Begin::ManifestFitsPackage(const std::string& manifest, const std::string& package) {
  auto m = ParseVersion(manifest);
  auto p = ParseVersion(package);
  // For package "1.3.207" the manifest "1.3.210" fits, while "1.3.200" (lower build) and "1.4.210"
  // (other release) do not.
  return m && p && m->build >= p->build && m->release == p->release;
}

engine::Vector2 Begin::ScaledSize(int width, int height) {
  double w = width, h = height;
  // A 1080 × 2400 screen gives min(1.2, 1.5) = 1.2 and so 900 × 2000. At 720 × 1280 the ratio is
  // 0.8, which is raised to 1 and leaves the size as it is.
  double s = std::max(1.0, std::min(w / 900.0, h / 1600.0));
  return {static_cast<float>(w / s), static_cast<float>(h / s)};
}

bool Begin::CheckVersion() {
  const std::string& manifest = AppConfig::instance()->version;
  const std::string& package = engine::Application::version();
  if (ManifestFitsPackage(manifest, package)) return true;
  // The manifest came from the update folder only if that folder holds one; clearing and restarting
  // cannot help when the package's own manifest fails, and would restart for ever.
  std::filesystem::path downloaded =
      std::filesystem::path(AssetBundlePathDefine::deCompressPath()) / (QuobeALG::EncodeHexString("appconfig") + ".ab");
  if (!std::filesystem::exists(downloaded)) {
    ExceptionHandler::HandleNormalException("The package's manifest version " + manifest +
                                            " does not fit the package version " + package +
                                            "; going on with the package's manifest");
    return true;
  }
  // Cleared before the restart, because the next boot would otherwise meet the same stale manifest
  // and ask for another one.
  QuickAcessUtils::CheckDirectory(AssetBundlePathDefine::deCompressPath(), true);
  return !LuaHelper::ReStartFor("stale downloaded content " + manifest + " for package " + package);
}

void Begin::Start() {
  ContentInstaller::RecoverAtBoot();  // before anything reads the update folder
  TovrimaSDK::instance()->FullScreenRequest();
  gameObject()->AddComponent<DevelopmentTips>();
  TovrimaSDKUI::instance()->ShowSplash(true);
  AtlasRelative::Init();
  // Must come before CheckVersion, which reads the version this loads.
  if (!AppConfig::Init()) return;  // reported there; the splash stays up
  if (!CheckVersion()) return;

  const int w = engine::Screen::width(), h = engine::Screen::height();
  engine::Log::Info("SetResoulution:" + engine::ToString(ScaledSize(w, h)));
  // Divided as doubles, since in integers 2400 / 1080 would be 2 and miss the limit. The real
  // ratio of 2.22 sets the flag; exactly 2.0 does not.
  if (static_cast<double>(h) / static_cast<double>(w) > 2.0) NotchAdjust::_isNotch = true;

  TovrimaUserCenter::TrackPreLogin("Begin", 0, "", "");
  // A restart keeps the process and its statics, so a hook set during the previous run would
  // otherwise outlive it.
  TText::getValueFunc = nullptr;
  // The callback captures nothing, so it does not depend on this component still existing when it
  // runs.
  NativeExtension::instance()->InitSDKS([] {
    TovrimaSDKUI::instance()->ShowSplash(false);
    SLuaEntry::instance()->BeginLua();
  });
}

}  // namespace redoubt
