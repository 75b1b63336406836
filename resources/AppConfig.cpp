/*
 * Loads the build manifest, compares two of them, and checks a folder's files against the one it
 * contains. OnAfterLoad runs CheckInvariants first, and later code relies on that when it reads
 * one list at a position found in another. Init makes the loaded manifest the engine's shared
 * instance, while VerifyAssets uses the folder's manifest without installing it.
 */
#include "resources/AppConfig.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "resources/ContentTools.h"
#include "resources/CryptographHelper.h"
#include "resources/FileUtils.h"
#include "resources/Loader.h"
#include "resources/ManifestSignature.h"
#include "resources/QuobeALG.h"
#include "startup/ExceptionHandler.h"

namespace redoubt {

const std::shared_ptr<AppConfig>& AppConfig::instance() { return engine::PerEngineInstance<AppConfig>::Get(); }
void AppConfig::SetInstance(std::shared_ptr<AppConfig> manifest) {
  engine::PerEngineInstance<AppConfig>::Set(std::move(manifest));
}
std::string AppConfig::configAssetName = "appconfig";
std::optional<std::string> AppConfig::channel;

namespace {
namespace fs = std::filesystem;

// Empty when the length fits, so the caller can return the first text that is not. With 3 bundles
// and 2 digests it gives: bundles: "md5" has 2 entries, expected 3.
template <class List>
std::string UnequalLength(const char* what, size_t expected, const List& list, const char* name) {
  if (list.size() == expected) return {};
  return std::string(what) + ": \"" + name + "\" has " + std::to_string(list.size()) + " entries, expected " +
         std::to_string(expected);
}

// Names must be unique because the name indexes here use emplace, which keeps the first position:
// a second entry's digest would be ignored.
std::string Duplicate(const std::vector<std::string>& names, const char* list) {
  std::unordered_set<std::string_view> seen;
  for (const auto& n : names)
    if (!seen.insert(n).second) return std::string("\"") + list + "\" lists \"" + n + "\" twice";
  return {};
}

// Checks every file of `files` whose name `names` lists against `digests` at that position.
bool FilesMatch(const std::vector<fs::path>& files, const std::vector<std::string>& names,
                const std::vector<std::string>& digests) {
  std::unordered_map<std::string_view, size_t> index;
  for (size_t i = 0; i < names.size(); ++i) index.emplace(names[i], i);
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    auto it = index.find(name);
    // Unlisted names are left to OnlyListedFiles, which VerifyAssets runs first. The loop goes
    // over files on disk, so a listed bundle absent from the folder does not fail it.
    if (it == index.end()) continue;
    const std::string md5 = CryptographHelper::Md5File(file.string());
    if (md5 != digests[it->second]) {
      engine::Log::Error("File:" + name + " md5 verify failed, the md5 is " + md5 + ",and needed md5 is " +
                         digests[it->second]);
      return false;
    }
  }
  return true;
}

// Whether the manifest lists every file below `folder` (the first that it does not is logged). Only
// what was signed may be installed, so anything else in a downloaded folder fails the folder.
bool OnlyListedFiles(const fs::path& folder, const AppConfigABDepends& d, const std::string& manifestName) {
  std::unordered_set<std::string_view> listed(d.abs.begin(), d.abs.end());
  listed.insert(d.luas.begin(), d.luas.end());
  listed.insert(manifestName);
  for (const auto& file : SortedFilesBelow(folder)) {
    const std::string name = file.filename().string();
    // symlink_status looks at the link itself and not its target, so a link fails even under a
    // listed name.
    const bool isLink = fs::is_symlink(fs::symlink_status(file));
    if (!isLink && listed.count(name)) continue;
    engine::Log::Error("File:" + file.lexically_relative(folder).generic_string() +
                       (isLink ? " is a symbolic link" : " is not listed in the manifest") + ", the folder does not verify");
    return false;
  }
  return true;
}

}  // namespace

std::string AppConfigABDepends::CheckInvariants() const {
  const size_t n = abs.size();
  for (std::string problem : {UnequalLength("bundles", n, md5, "md5"), UnequalLength("bundles", n, md5ForCheck, "md5ForCheck"),
                              UnequalLength("bundles", n, sizes, "sizes"), UnequalLength("bundles", n, info, "info"),
                              UnequalLength("scripts", luas.size(), luaMd5s, "luaMd5s"),
                              UnequalLength("scripts", luas.size(), luaSizes, "luaSizes"), Duplicate(abs, "abs"),
                              Duplicate(luas, "luas")})
    if (!problem.empty()) return problem;
  // The lengths are settled by now, so abs[i] exists for every i of info. With 3 bundles, indices
  // 0 to 2 pass, while -1 and 3 are reported.
  for (size_t i = 0; i < info.size(); ++i)
    for (int32_t d : info[i].depend)
      if (d < 0 || static_cast<size_t>(d) >= n)
        return "the dependencies of \"" + abs[i] + "\" name index " + std::to_string(d) + ", outside the " +
               std::to_string(n) + " bundles";
  return {};
}

std::string AppConfig::BundleFileName() { return QuobeALG::EncodeHexString(configAssetName) + ".ab"; }

void AppConfig::FillRemoteMap() {
  for (const auto& name : remotes) remoteMap[QuobeALG::EncodeHexString(name) + ".ab"] = true;
}

void AppConfig::OnAfterLoad() {
  if (std::string problem = depends.CheckInvariants(); !problem.empty())
    throw engine::AuthoredError("manifest: " + problem);
  FillRemoteMap();
}

bool AppConfig::Init() {
  RegisterResourceClasses();
  auto manifest = Loader::BlockLoadAsset<AppConfig>(configAssetName);
  // Done before the null check, so a failed load also replaces an earlier manifest with null.
  SetInstance(manifest);
  if (!manifest) {
    ExceptionHandler::HandleWorseException("Can not read app config, app can not run any more!");
    return false;
  }
  manifest->FillRemoteMap();
  return true;
}

bool AppConfig::isRemote(const std::string& fileName) const { return remoteMap.count(fileName) > 0; }

std::optional<std::string> AppConfig::GetChannel() {
  if (channel) return channel;
  const std::string path = (fs::path(engine::Application::streamingAssetsPath()) / "ver.txt").generic_string();
  std::optional<std::string> answer = "default";
  if (auto text = Loader::BlockLoadText(path)) {
    // With exceptions off, broken JSON gives a discarded value, which is not an object, so the
    // answer stays "default".
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_object() && doc.contains("channel"))
      answer = doc["channel"].is_string() ? std::optional(doc["channel"].get<std::string>()) : std::nullopt;
  }
  channel = answer;
  return answer;
}

// Walks the other manifest's lists, so files that only this one has are not reported. Example: a
// and b have digests 1 and 2 here; the other has a, b, c with digests 1, 3, 4 and sizes 10, 20,
// 30. The result is b, c and the manifest bundle, with total 20 + 30 + 10000 = 10050.
AppConfigCompareResult AppConfig::Compare(const AppConfig& other) const {
  AppConfigCompareResult result;
  auto compare = [&](const std::vector<std::string>& mine, const std::vector<std::string>& myDigests,
                     const std::vector<std::string>& theirs, const std::vector<std::string>& theirDigests,
                     const std::vector<int32_t>& theirSizes) {
    std::unordered_map<std::string_view, size_t> index;
    for (size_t i = 0; i < mine.size(); ++i) index.emplace(mine[i], i);
    for (size_t k = 0; k < theirs.size(); ++k) {
      auto it = index.find(theirs[k]);
      // A digest missing on either side counts as a change, so a short list leads to a download
      // and not to a read past its end.
      const bool changed = it == index.end() || it->second >= myDigests.size() || k >= theirDigests.size() ||
                           myDigests[it->second] != theirDigests[k];
      if (!changed) continue;
      result.files.push_back(theirs[k]);
      result.sizes.push_back(k < theirSizes.size() ? theirSizes[k] : 0);
    }
  };
  compare(depends.abs, depends.md5, other.depends.abs, other.depends.md5, other.depends.sizes);
  compare(depends.luas, depends.luaMd5s, other.depends.luas, other.depends.luaMd5s, other.depends.luaSizes);
  // Added even when nothing else differs, so the result for two equal manifests is one file and a
  // total of 10000.
  result.files.push_back(BundleFileName());
  result.sizes.push_back(kManifestNominalSize);
  for (int32_t s : result.sizes) result.total += s;
  return result;
}

bool AppConfig::VerifyAssets(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  const std::string manifestName = BundleFileName();
  std::vector<fs::path> manifests;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().filename() == manifestName) manifests.push_back(it->path());
  // OnlyListedFiles goes by file name alone, so a second manifest in a subfolder would pass it
  // although only the first had its signature checked.
  if (manifests.size() != 1) return false;

  RegisterResourceClasses();
  std::string error;
  auto manifest = Loader::BlockLoadSignedManifest(manifests.front().string(), &error);
  if (!manifest) {
    engine::Log::Error("Manifest " + manifests.front().generic_string() + " is refused: " + error);
    return false;
  }
  const auto& d = manifest->depends;
  // The listing check hashes nothing, so it goes first. Bundles are checked against md5ForCheck,
  // the digest of the file itself, not the md5 that Compare uses. The manifest bundle also ends in
  // .ab, but FilesMatch skips it unless abs lists it.
  return OnlyListedFiles(folder, d, manifestName) && FilesMatch(SortedFilesBelow(folder, ".ab"), d.abs, d.md5ForCheck) &&
         FilesMatch(SortedFilesBelow(folder, ".bytes"), d.luas, d.luaMd5s);
}

}  // namespace redoubt
