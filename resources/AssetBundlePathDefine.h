// The folders every bundle, script and download lives in, and their search order.
//
// The computed folders come from engine::Application::info(). They are per-engine state (the
// engine's slot): worked out once, on first use, for the life of the engine (restarts of the game
// included), so a new engine (a test, a tool) starts from the folders the application names then.
// Without a running engine (the content tools) they are worked out on every call, and loadedPath is
// the default order.
//
// Frame loop only: workers get the folders they need from the frame loop when their job starts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ClassDecl.h"

namespace redoubt {

class AssetBundlePathDefine {
  REDOUBT_PLAIN_CLASS(AssetBundlePathDefine)
 public:
  // Static properties: read-only except loadedPath.
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::platform, nullptr>("platform");
    d.template property<&Self::outTmpPath, nullptr>("outTmpPath");
    d.template property<&Self::luaOutTmpPath, nullptr>("luaOutTmpPath");
    d.template property<&Self::platformHexName, nullptr>("platformHexName");
    d.template property<&Self::editorExportPath, nullptr>("editorExportPath");
    d.template property<&Self::editorLuaExportPath, nullptr>("editorLuaExportPath");
    d.template property<&Self::projectExportPath, nullptr>("projectExportPath");
    d.template property<&Self::deCompressPath, nullptr>("deCompressPath");
    d.template property<&Self::downloadTmpPath, nullptr>("downloadTmpPath");
    d.template property<&Self::apkTempPath, nullptr>("apkTempPath");
    d.template property<&Self::loadedPath, &Self::SetLoadedPath>("loadedPath");
  }

  static const std::string& platform();       // "android"
  static const std::string& outTmpPath();     // build output root of bundles
  static const std::string& luaOutTmpPath();  // build output root of script files
  static std::string platformHexName();      // hex of platform(): the platform folder in every root
  static std::string editorExportPath();     // build tools' bundle folder
  static std::string editorLuaExportPath();  // build tools' script folder
  static std::string projectExportPath();    // the package's own files (read-only)
  static std::string deCompressPath();       // downloaded and unpacked updates
  static std::string downloadTmpPath();      // downloads in progress
  // The platform's cache folder for a downloaded installation package; none while the platform
  // side has no answer (asked again on the next use).
  static std::optional<std::string> apkTempPath();

  // Bundle search order: the update first, the package last.
  static std::vector<std::string> loadedPath();
  static void SetLoadedPath(std::vector<std::string> folders);  // needs a running engine

  // Host-only. Where to load `fileName` from: the first folder of loadedPath holding it; the last
  // folder is chosen without a test, since files inside a package cannot be tested for on a phone.
  // Empty when loadedPath is empty.
  static std::string ResolveLoadPath(std::string_view fileName);

  // Host-only. The platform bridge answers apkTempPath through this (its cache-folder call).
  using CachePathSource = std::function<std::optional<std::string>()>;
  static void SetCachePathSource(CachePathSource source);  // needs a running engine
};

}  // namespace redoubt
