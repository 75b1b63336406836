// The package builder of the content tools: a content source folder becomes an installed package,
// and a newer content version becomes a hot-update folder against that package.
//
// Content source folder (docs/content.md):
//   content.json      product name, identifier, version, "ver" (the ver.txt object), remotes, name
//                     lists, and "bundles": {name: {"dependencies": [...]}}
//   macro.lua         the macro script
//   scripts/**.lua    the game's scripts (scripts/ui/login.lua is the script "ui/login")
//   resources/**      built-in resources, copied as they are
//   bundles/<name>/   one asset bundle per folder, every file in it an asset
//
// Package: app.json, settings.json, StreamingAssets/{ver.txt, macro.bytes, 616e64726f6964/*.ab},
// Resources/ (the resources and the built-in scripts as <hex>.bytes). The manifest lists the bundles
// and the scripts and is signed with the given private key. The same sources give the same bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace redoubt {

struct PackageOptions {
  std::filesystem::path source;
  std::filesystem::path output;
  std::filesystem::path settingsFile;  // copied into the package as settings.json
  std::string privateKeyPem;           // signs the manifest
  std::string verTxt;                  // replaces the content's "ver" object when not empty (JSON text)
};

struct UpdateOptions {
  std::filesystem::path overlay;  // a content source folder holding only what changed (and content.json)
  std::filesystem::path output;   // the hot-update folder: changed files, the new manifest, update.json
};

struct BuildReport {
  std::string version;
  std::vector<std::string> files;  // bundles and scripts written (an update: the changed ones)
};

// Builds the package; throws std::runtime_error with a clear message on bad sources.
BuildReport BuildPackage(const PackageOptions& options);
// Builds the newer content (the package's sources with the overlay on top) and writes into the update
// folder every file that differs from the package's manifest, the new manifest bundle, and
// update.json: {"version": ..., "files": [...], "sizes": [...]}.
BuildReport BuildUpdate(const PackageOptions& package, const UpdateOptions& update);

}  // namespace redoubt
