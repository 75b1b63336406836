// The content tools' library: building asset bundles from source files and the signed build manifest
// from a folder of bundles and script files. The `redoubt bundle` and `redoubt manifest` commands
// are thin wrappers; the package builder reuses these functions.
//
// Deterministic: the same sources and options always give byte-identical files (inputs are sorted,
// nothing depends on time, paths or the order of a directory listing).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Bytes.h"

namespace redoubt {

class AppConfig;

struct BundleSources {
  std::string name;                            // logical bundle name ("login" or "ui/login.ab")
  std::vector<std::filesystem::path> files;    // pictures, texts, JSON templates, serialised assets...
  std::vector<std::string> dependencies;       // logical names of the bundles it needs
};

// The bundle's file name: hex of its base name plus its extension (".ab" when none is given).
std::string BundleFileNameOf(const std::string& logicalName);

// Writes the bundle into `outFolder` under BundleFileNameOf(name); returns the written path, or an
// empty path with `error` set.
std::filesystem::path BuildBundle(const BundleSources& sources, const std::filesystem::path& outFolder,
                                  std::string* error);

struct ManifestSources {
  std::filesystem::path bundleFolder;  // *.ab (hex file names), searched below
  std::filesystem::path scriptFolder;  // *.bytes (hex file names), searched below; may be empty
  std::string version;                 // major.minor.build
  std::vector<std::string> remotes;    // logical names of bundles fetched on demand
  std::vector<std::string> allMediators;
  std::vector<std::string> allLuaConfig;
  std::vector<std::string> allSpines;
  std::string privateKeyPem;           // Ed25519 signing key (docs/manifest-signing.md)
};

// The manifest the sources describe: bundle names, change digests (of the decoded contents and
// dependencies), file MD5s, sizes, full dependency index lists (itself included), scripts, remotes
// and the name lists. Null with `error` set for an unreadable or damaged bundle, a dependency that is
// in no bundle of the folder, two files of one name, or a file over 2 GiB.
std::shared_ptr<AppConfig> DescribeManifest(const ManifestSources& sources, std::string* error);

// The manifest bundle "appconfig" with the manifest and its signature, as bytes.
engine::Bytes BuildManifestBundle(const AppConfig& manifest, const std::string& privateKeyPem, std::string* error);

// Describes, signs and writes the manifest bundle into `outFolder` (as 617070636f6e666967.ab);
// returns the written path, or an empty path with `error` set.
std::filesystem::path BuildManifest(const ManifestSources& sources, const std::filesystem::path& outFolder,
                                    std::string* error);

// Adds the serialised-asset classes of this folder (manifest, atlas tables, sprite lists) and the
// DestroyAutoUnload component to the engine's authored classes, so their assets and templates can be
// read, and the rest of the folder's declared classes to the class registry. The loads that need them call it; safe to
// call more than once.
void RegisterResourceClasses();

}  // namespace redoubt
