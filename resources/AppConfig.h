// The build manifest: content version, every bundle with its digests, size and dependencies, every
// script file with its digest and size, the bundles fetched on demand, and the scripts' name lists.
//
// It is a serialised asset stored in the single-asset bundle "appconfig" (617070636f6e666967.ab),
// signed beside it (ManifestSignature). Loading checks the invariants below, so a manifest that is
// read at all has parallel lists of equal length, unique names and `depend` indices inside `abs`.
//
// Frame loop only, except loading (FromJson, OnAfterLoad), which the bundle workers may run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ClassDecl.h"
#include "engine/SerializedAsset.h"

namespace redoubt {

// The dependencies of one bundle: indices into `abs`, itself included.
class AppConfigABDependsItem {
  REDOUBT_PLAIN_CLASS(AppConfigABDependsItem)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::depend>("depend");
  }
  std::vector<int32_t> depend;
};

// Parallel lists: position i of the bundle lists is one bundle, position j of the script lists one
// script file.
class AppConfigABDepends {
  REDOUBT_PLAIN_CLASS(AppConfigABDepends)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::abs>("abs");
    d.template field<&Self::md5>("md5");
    d.template field<&Self::md5ForCheck>("md5ForCheck");
    d.template field<&Self::sizes>("sizes");
    d.template field<&Self::info>("info");
    d.template field<&Self::luas>("luas");
    d.template field<&Self::luaMd5s>("luaMd5s");
    d.template field<&Self::luaSizes>("luaSizes");
  }

  std::vector<std::string> abs;          // bundle file names (hex + ".ab")
  std::vector<std::string> md5;          // change digests: decide whether a bundle changed
  std::vector<std::string> md5ForCheck;  // MD5 of the bundle files: verify files on disk
  std::vector<int32_t> sizes;
  std::vector<AppConfigABDependsItem> info;
  std::vector<std::string> luas;  // script file names (hex + ".bytes")
  std::vector<std::string> luaMd5s;
  std::vector<int32_t> luaSizes;

  // Empty when the invariants hold, else what is wrong.
  std::string CheckInvariants() const;
};

// What to download to go from one manifest to another.
class AppConfigCompareResult {
  REDOUBT_PLAIN_CLASS(AppConfigCompareResult)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::files>("files");
    d.template field<&Self::sizes>("sizes");
    d.template field<&Self::total>("total");
  }
  std::vector<std::string> files;
  std::vector<int32_t> sizes;
  int64_t total = 0;
};

class AppConfig : public engine::SerializedAsset {
  REDOUBT_CLASS(AppConfig, engine::SerializedAsset)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::version>("version");
    d.template field<&Self::depends>("depends");
    d.template field<&Self::remotes>("remotes");
    d.template property<&Self::GetRemoteMap, &Self::SetRemoteMap>("remoteMap");
    d.template field<&Self::allMediators>("allMediators");
    d.template field<&Self::allLuaConfig>("allLuaConfig");
    d.template field<&Self::allSpines>("allSpines");
    d.template property<&Self::instance, &Self::SetInstance, engine::Announced>("instance");
    d.template staticField<&AppConfig::configAssetName>("configAssetName");
    d.template staticField<&AppConfig::channel>("channel");
    d.template function<&Self::Init>("Init");
    d.template method<&Self::isRemote>("isRemote");
    d.template function<&Self::GetChannel>("GetChannel");
    d.template function<&Self::VerifyAssets>("VerifyAssets");
    d.template method<&Self::Compare>("Compare");
  }

  // The nominal download size of the manifest bundle itself.
  static constexpr int32_t kManifestNominalSize = 10000;

  std::string version;  // major.minor.build
  AppConfigABDepends depends;
  std::vector<std::string> remotes;  // logical names of bundles fetched on demand
  std::map<std::string, bool> remoteMap;  // not stored: hex(remote) + ".ab" → true
  std::vector<std::string> allMediators;
  std::vector<std::string> allLuaConfig;
  std::vector<std::string> allSpines;

  // The installed manifest: the running engine's (null before Init and in a new engine).
  static const std::shared_ptr<AppConfig>& instance();
  static void SetInstance(std::shared_ptr<AppConfig> manifest);
  static std::string configAssetName;         // "appconfig"
  static std::optional<std::string> channel;  // GetChannel's cached answer

  // Loads the installed manifest (update folder first, then the package) into `instance`. False,
  // reported through ExceptionHandler, when there is none: the game cannot run.
  static bool Init();
  // Whether the bundle file name (hex + ".ab") is fetched on demand.
  bool isRemote(const std::string& fileName) const;
  // The distribution channel from the package's "ver.txt": "default" when the key is absent or the
  // file is missing or not an object; none when "channel" is not a text (read again next time).
  static std::optional<std::string> GetChannel();
  // Whether a downloaded folder holds exactly one manifest bundle, signed by the key of the setting
  // "manifest_public_key", and every listed bundle and script in it has its listed MD5. The signature
  // is checked before anything is hashed.
  static bool VerifyAssets(const std::string& folder);
  // What to download to go from this (installed) manifest to `other`.
  AppConfigCompareResult Compare(const AppConfig& other) const;

  // A property rather than a field: scripts read and write it, templates never store it.
  const std::map<std::string, bool>& GetRemoteMap() const { return remoteMap; }
  void SetRemoteMap(std::map<std::string, bool> map) { remoteMap = std::move(map); }
  // The manifest bundle's file name, hex(configAssetName) + ".ab".
  static std::string BundleFileName();
  void FillRemoteMap();
  // Rejects a manifest that breaks the invariants (AuthoredError), then fills remoteMap.
  void OnAfterLoad() override;
};

}  // namespace redoubt
