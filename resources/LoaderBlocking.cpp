// Loader's blocking reads: files, web addresses and single-asset bundles, for the boot.
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/AssetBundle.h"
#include "engine/Log.h"
#include "engine/TextAsset.h"
#include "resources/AppConfig.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/Loader.h"
#include "resources/ManifestSignature.h"
#include "resources/QuobeALG.h"
#include "resources/WebFetch.h"

namespace redoubt {
namespace {
namespace fs = std::filesystem;

bool IsAddress(const std::string& path) { return path.find("://") != std::string::npos; }

// An empty file gives an empty byte array, not none; none means that the file could not be opened
// or read. Binary mode keeps line endings as they are on disk.
std::optional<engine::Bytes> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  engine::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The asset has to be read before Unload, and the bundle is closed whether or not the read found
// something. The false argument leaves the loaded object alive for the caller.
std::shared_ptr<engine::Object> ReadAndClose(const std::shared_ptr<engine::AssetBundle>& bundle,
                                             const std::string& assetName, const engine::ClassInfo& type) {
  auto asset = bundle->LoadAsset(assetName, type);
  bundle->Unload(false);
  return asset;
}

}  // namespace

std::optional<std::string> Loader::BlockLoadText(const std::string& path) {
  if (IsAddress(path)) {
    std::string error;
    auto body = WebFetch::Blocking(path, &error);
    if (!body) {
      engine::Log::Error(error);
      return std::nullopt;
    }
    return engine::ToText(*body);
  }
  auto bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  return engine::ToText(*bytes);
}

std::optional<engine::Bytes> Loader::BlockLoadBytes(const std::string& path) {
  if (IsAddress(path)) {
    std::string error;
    auto body = WebFetch::Blocking(path, &error);
    if (!body) engine::Log::Error(error);
    return body;
  }
  auto bytes = ReadFile(path);
  if (!bytes) throw std::runtime_error("BlockLoadBytes: cannot read the file " + path);
  return bytes;
}

std::shared_ptr<engine::Texture2D> Loader::BlockLoadTexture(const std::string& path) {
  std::optional<engine::Bytes> bytes;
  if (IsAddress(path)) bytes = WebFetch::Blocking(path, nullptr);
  else bytes = ReadFile(path);
  if (!bytes) return nullptr;
  // Only absent bytes end early above; an empty file or web reply still reaches Decode.
  return engine::Texture2D::Decode(*bytes);
}

std::shared_ptr<engine::Object> Loader::BlockLoadObject(const std::string& assetName, const engine::ClassInfo& type) {
  const std::string fileName = QuobeALG::EncodeHexString(assetName) + ".ab";
  const std::vector<std::string> folders = AssetBundlePathDefine::loadedPath();
  // Folders are tried in the order given, and the first bundle that opens ends the search, even if
  // the asset is not in it. A file that exists but does not open lets the search go on to the next
  // folder.
  for (size_t i = 0; i < folders.size(); ++i) {
    const fs::path candidate = fs::path(folders[i]) / fileName;
    std::error_code ec;
    // The last folder skips the existence test: with two folders, only the first is probed and the
    // second goes straight to LoadFromFile. Writing i + 1 < size avoids the wrap-around that size
    // - 1 would give for an empty list. An error from exists counts as absent, since the
    // error_code form does not throw.
    if (i + 1 < folders.size() && !fs::exists(candidate, ec)) continue;
    if (auto bundle = engine::AssetBundle::LoadFromFile(candidate)) return ReadAndClose(bundle, assetName, type);
  }
  return nullptr;
}

std::shared_ptr<engine::Object> Loader::BlockLoadObjectWithPath(const std::string& path, const std::string& assetName,
                                                                const engine::ClassInfo& type) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return nullptr;
  auto bundle = engine::AssetBundle::LoadFromFile(path);
  return bundle ? ReadAndClose(bundle, assetName, type) : nullptr;
}

std::shared_ptr<AppConfig> Loader::BlockLoadSignedManifest(const std::string& path, std::string* error) {
  auto fail = [error](std::string text) {
    if (error) *error = std::move(text);
    return std::shared_ptr<AppConfig>();
  };
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return fail("no such file");
  std::string why;
  auto bundle = engine::AssetBundle::LoadFromFile(path, &why);
  if (!bundle) return fail(why);
  auto manifest = bundle->LoadAsset<AppConfig>(AppConfig::configAssetName, &why);
  auto signature = bundle->LoadAsset<engine::TextAsset>(ManifestSignature::AssetName());
  // Manifest and signature are both in hand here, so closing the bundle now covers every return
  // below.
  bundle->Unload(false);
  if (!manifest) return fail("no readable manifest: " + why);
  if (!signature) return fail("the manifest is not signed");
  // The payload is rebuilt from the manifest object that will be returned, not from the bundle's
  // raw bytes, so the signature vouches for exactly what the caller receives. On failure the
  // object is dropped and only the reason leaves.
  if (!ManifestSignature::VerifyWithSettings(ManifestSignature::Payload(*manifest), signature->text(), &why))
    return fail(why);
  return manifest;
}

}  // namespace redoubt
