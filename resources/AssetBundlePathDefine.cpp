/*
 * Works out the storage folders from the platform name and the application's data paths, and picks
 * the folder a file is loaded from. The folder getters read one Folders record kept in the running
 * engine's slot, or a temporary one when no engine runs. The search order and the platform's cache
 * folder sit in the same slot and are filled on first use. ResolveLoadPath walks the search order,
 * which SetLoadedPath can replace.
 */
#include "resources/AssetBundlePathDefine.h"

#include <filesystem>
#include <memory>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "resources/QuobeALG.h"

namespace redoubt {
namespace {
namespace fs = std::filesystem;

const std::string kPlatform = "android";
const std::string kOutTmpPath = "QuobeOutput/AssetBundle/";
const std::string kLuaOutTmpPath = "QuobeOutput/Lua/";

// `name` has to be relative: the path operator drops `folder` when its right side is an absolute
// path.
std::string Join(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

// Members are initialised in the order declared, so platformHexName has to stay first: the four
// folders after it are built from it.
struct Folders {
  std::string platformHexName = QuobeALG::EncodeHexString(kPlatform);
  std::string editorExportPath = Join(kOutTmpPath, platformHexName);
  std::string editorLuaExportPath = Join(kLuaOutTmpPath, platformHexName);
  std::string projectExportPath = Join(engine::Application::streamingAssetsPath(), platformHexName);
  std::string deCompressPath = Join(engine::Application::persistentDataPath(), platformHexName);
  std::string downloadTmpPath = Join(engine::Application::persistentDataPath(), "download_tmp");
};

// The engine's storage state: the folders as the application named them when first asked.
struct StorageSlot {
  std::unique_ptr<Folders> folders;
  // No value means the default order has not been worked out yet; an empty list set by
  // SetLoadedPath is a value and stays in force.
  std::optional<std::vector<std::string>> loadedPath;
  std::optional<std::string> apkTempPath;
  AssetBundlePathDefine::CachePathSource cachePathSource;
};

StorageSlot* Storage() {
  engine::Engine* e = engine::Engine::TryCurrent();
  return e ? &e->Slot<StorageSlot>() : nullptr;
}

// The folders of the running engine, or (no engine) worked out now into `scratch`.
const Folders& GetFolders(Folders& scratch) {
  StorageSlot* s = Storage();
  // The result refers to the caller's `scratch` here, so it is valid only as long as that object
  // lives.
  if (!s) return scratch = Folders{};
  if (!s->folders) s->folders = std::make_unique<Folders>();
  return *s->folders;
}

// Picks one member of the record at compile time and returns a copy, since `scratch` ends with the
// call.
template <std::string Folders::*M>
std::string Folder() {
  Folders scratch;
  return GetFolders(scratch).*M;
}
}  // namespace

const std::string& AssetBundlePathDefine::platform() { return kPlatform; }
const std::string& AssetBundlePathDefine::outTmpPath() { return kOutTmpPath; }
const std::string& AssetBundlePathDefine::luaOutTmpPath() { return kLuaOutTmpPath; }
std::string AssetBundlePathDefine::platformHexName() { return Folder<&Folders::platformHexName>(); }
std::string AssetBundlePathDefine::editorExportPath() { return Folder<&Folders::editorExportPath>(); }
std::string AssetBundlePathDefine::editorLuaExportPath() { return Folder<&Folders::editorLuaExportPath>(); }
std::string AssetBundlePathDefine::projectExportPath() { return Folder<&Folders::projectExportPath>(); }
std::string AssetBundlePathDefine::deCompressPath() { return Folder<&Folders::deCompressPath>(); }
std::string AssetBundlePathDefine::downloadTmpPath() { return Folder<&Folders::downloadTmpPath>(); }

std::optional<std::string> AssetBundlePathDefine::apkTempPath() {
  StorageSlot* s = Storage();
  if (!s) return std::nullopt;
  // Once an answer is stored, the source is not asked again, even if SetCachePathSource installs
  // another one.
  if (s->apkTempPath) return s->apkTempPath;
  CachePathSource source = s->cachePathSource;  // the platform call may replace the source
  std::optional<std::string> answer = source ? source() : std::nullopt;
  // An empty answer counts as none, so it is not stored and the next call asks again.
  if (answer && answer->empty()) answer.reset();
  if (answer) s->apkTempPath = answer;
  return answer;
}

std::vector<std::string> AssetBundlePathDefine::loadedPath() {
  Folders scratch;
  const Folders& folders = GetFolders(scratch);
  StorageSlot* s = Storage();
  if (s && s->loadedPath) return *s->loadedPath;
  std::vector<std::string> order{folders.deCompressPath, folders.projectExportPath};
  if (s) s->loadedPath = order;
  return order;
}

void AssetBundlePathDefine::SetLoadedPath(std::vector<std::string> folders) {
  engine::PerEngine<StorageSlot>().loadedPath = std::move(folders);
}

std::string AssetBundlePathDefine::ResolveLoadPath(std::string_view fileName) {
  const std::vector<std::string> folders = loadedPath();
  for (size_t i = 0; i < folders.size(); ++i) {
    std::string candidate = Join(folders[i], std::string(fileName));
    std::error_code ec;
    // With folders A and B, a file missing from A gives the path in B whether or not it exists
    // there. The error code form keeps exists from throwing on a file system error; such a folder
    // is passed over.
    if (i + 1 == folders.size() || fs::exists(candidate, ec)) return candidate;
  }
  return {};
}

void AssetBundlePathDefine::SetCachePathSource(CachePathSource source) {
  engine::PerEngine<StorageSlot>().cachePathSource = std::move(source);
}

}  // namespace redoubt
