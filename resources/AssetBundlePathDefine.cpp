#include "resources/AssetBundlePathDefine.h"

#include <filesystem>
#include <memory>
#include <mutex>

#include "engine/Application.h"
#include "resources/QuobeALG.h"

namespace redoubt {
namespace {
namespace fs = std::filesystem;

const std::string kPlatform = "android";
const std::string kOutTmpPath = "QuobeOutput/AssetBundle/";
const std::string kLuaOutTmpPath = "QuobeOutput/Lua/";

std::string Join(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

struct Folders {
  std::string platformHexName = QuobeALG::EncodeHexString(kPlatform);
  std::string editorExportPath = Join(kOutTmpPath, platformHexName);
  std::string editorLuaExportPath = Join(kLuaOutTmpPath, platformHexName);
  std::string projectExportPath = Join(engine::Application::streamingAssetsPath(), platformHexName);
  std::string deCompressPath = Join(engine::Application::persistentDataPath(), platformHexName);
  std::string downloadTmpPath = Join(engine::Application::persistentDataPath(), "download_tmp");
};

struct State {
  std::mutex mutex;
  std::unique_ptr<Folders> folders;
  std::optional<std::vector<std::string>> loadedPath;
  std::optional<std::string> apkTempPath;
  AssetBundlePathDefine::CachePathSource cachePathSource;
};

State& GetState() {
  static State state;
  return state;
}

const Folders& GetFolders() {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  if (!s.folders) s.folders = std::make_unique<Folders>();
  return *s.folders;
}
}  // namespace

const std::string& AssetBundlePathDefine::platform() { return kPlatform; }
const std::string& AssetBundlePathDefine::outTmpPath() { return kOutTmpPath; }
const std::string& AssetBundlePathDefine::luaOutTmpPath() { return kLuaOutTmpPath; }
const std::string& AssetBundlePathDefine::platformHexName() { return GetFolders().platformHexName; }
const std::string& AssetBundlePathDefine::editorExportPath() { return GetFolders().editorExportPath; }
const std::string& AssetBundlePathDefine::editorLuaExportPath() { return GetFolders().editorLuaExportPath; }
const std::string& AssetBundlePathDefine::projectExportPath() { return GetFolders().projectExportPath; }
const std::string& AssetBundlePathDefine::deCompressPath() { return GetFolders().deCompressPath; }
const std::string& AssetBundlePathDefine::downloadTmpPath() { return GetFolders().downloadTmpPath; }

std::optional<std::string> AssetBundlePathDefine::apkTempPath() {
  State& s = GetState();
  CachePathSource source;
  {
    std::lock_guard lock(s.mutex);
    if (s.apkTempPath) return s.apkTempPath;
    source = s.cachePathSource;
  }
  // Asked outside the lock: the platform call may take its time or come back here.
  std::optional<std::string> answer = source ? source() : std::nullopt;
  if (answer && answer->empty()) answer.reset();
  std::lock_guard lock(s.mutex);
  if (answer) s.apkTempPath = answer;
  return answer;
}

std::vector<std::string> AssetBundlePathDefine::loadedPath() {
  const Folders& folders = GetFolders();
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  if (!s.loadedPath) s.loadedPath = std::vector<std::string>{folders.deCompressPath, folders.projectExportPath};
  return *s.loadedPath;
}

void AssetBundlePathDefine::SetLoadedPath(std::vector<std::string> folders) {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  s.loadedPath = std::move(folders);
}

std::string AssetBundlePathDefine::ResolveLoadPath(std::string_view fileName) {
  const std::vector<std::string> folders = loadedPath();
  for (size_t i = 0; i < folders.size(); ++i) {
    std::string candidate = Join(folders[i], std::string(fileName));
    std::error_code ec;
    if (i + 1 == folders.size() || fs::exists(candidate, ec)) return candidate;
  }
  return {};
}

void AssetBundlePathDefine::SetCachePathSource(CachePathSource source) {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  s.cachePathSource = std::move(source);
}

void AssetBundlePathDefine::Reset() {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  s.folders.reset();
  s.loadedPath.reset();
  s.apkTempPath.reset();
}

}  // namespace redoubt
