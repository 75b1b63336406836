/*
 * Turns a content source folder into a package, and an overlay into a hot-update folder. Both go
 * through BuildContent, which writes the plain files, packs the scripts, builds the bundles and
 * makes the manifest last from the finished output. An update merges overlay and base, builds the
 * whole new version in a work folder, and compares its manifest with that of the already built
 * package to choose what to copy. Faults travel as exceptions, and the work folder is removed only
 * after success.
 */
#include "resources/PackageBuilder.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Bytes.h"
#include "resources/AppConfig.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/ContentTools.h"
#include "resources/FileUtils.h"
#include "resources/Loader.h"
#include "resources/QuobeALG.h"
#include "resources/ScriptPacking.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace redoubt {
namespace {

const char* kPlatformFolder = "616e64726f6964";  // hex of "android"

json ReadContent(const fs::path& source) {
  // With exceptions turned off, malformed JSON gives a discarded value, which is no object either,
  // so both cases end in the same message.
  json content = json::parse(ReadWholeFile(source / "content.json"), nullptr, false);
  if (!content.is_object()) throw std::runtime_error((source / "content.json").string() + " is not a JSON object");
  for (const char* key : {"productName", "identifier", "version"})
    if (!content.contains(key) || !content[key].is_string())
      throw std::runtime_error((source / "content.json").string() + ": \"" + key + "\" must be a text");
  return content;
}

// A missing key gives an empty list, while an element that is not a string makes the JSON library
// throw.
std::vector<std::string> Texts(const json& content, const char* key) {
  std::vector<std::string> out;
  if (content.contains(key))
    for (const auto& v : content[key]) out.push_back(v.get<std::string>());
  return out;
}

// Builds everything of one content version below `out`; `scriptsOut` receives the packed scripts.
BuildReport BuildContent(const fs::path& source, const json& content, const PackageOptions& options, const fs::path& out,
                         const fs::path& scriptsOut) {
  BuildReport report;
  report.version = content["version"].get<std::string>();
  const fs::path streaming = out / "StreamingAssets";
  const fs::path bundles = streaming / kPlatformFolder;
  fs::create_directories(bundles);

  json app = {{"productName", content["productName"]}, {"identifier", content["identifier"]}, {"version", content["version"]}};
  WriteWholeFile(out / "app.json", app.dump(2) + "\n");
  WriteWholeFile(streaming / "ver.txt",
            options.verTxt.empty() ? content.value("ver", json::object()).dump(2) + "\n" : options.verTxt);
  if (!options.settingsFile.empty()) WriteWholeFile(out / "settings.json", ReadWholeFile(options.settingsFile));
  if (fs::exists(source / "macro.lua")) PackMacro(source / "macro.lua", streaming / "macro.bytes");

  for (const fs::path& file : SortedFilesBelow(source / "resources")) {
    fs::path target = out / "Resources" / fs::relative(file, source / "resources");
    fs::create_directories(target.parent_path());
    fs::copy_file(file, target, fs::copy_options::overwrite_existing);
  }
  if (fs::is_directory(source / "scripts")) {
    // The packed scripts stay in scriptsOut for the manifest step; the package gets flat copies,
    // named by file name alone, directly under Resources.
    for (const PackedScript& s : PackScripts(source / "scripts", scriptsOut)) {
      fs::path builtIn = out / "Resources" / s.output.filename();
      fs::create_directories(builtIn.parent_path());
      fs::copy_file(s.output, builtIn, fs::copy_options::overwrite_existing);
      report.files.push_back(s.output.filename().string());
    }
  }

  // The folders decide which bundles exist; this object only adds dependencies, so an entry
  // without a folder builds nothing.
  json declared = content.value("bundles", json::object());
  std::string error;
  bool hasAtlasTable = false;
  if (fs::is_directory(source / "bundles")) {
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(source / "bundles"))
      if (e.is_directory()) folders.push_back(e.path());
    // Directory iteration has no specified order, so sorting keeps the build sequence and the
    // report the same on each run.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
      BundleSources b;
      b.name = folder.filename().string();
      b.files = SortedFilesBelow(folder);
      if (declared.contains(b.name)) b.dependencies = Texts(declared[b.name], "dependencies");
      fs::path written = BuildBundle(b, bundles, &error);
      if (written.empty()) throw std::runtime_error("bundle " + b.name + ": " + error);
      report.files.push_back(written.filename().string());
      hasAtlasTable = hasAtlasTable || b.name == "atlas_relative";
    }
  }
  if (!hasAtlasTable) {
    // Every package carries the sprite-to-atlas table; content without sprites has an empty one.
    fs::path table = out / ".build" / "atlas_relative.asset";
    WriteWholeFile(table, R"({"class": "AtlasRelative", "values": {"sprites": [], "atlasName": []}})");
    fs::path written = BuildBundle({"atlas_relative", {table}, {}}, bundles, &error);
    if (written.empty()) throw std::runtime_error("the atlas table: " + error);
    report.files.push_back(written.filename().string());
  }

  // The manifest is given the bundle and script folders, so it has to come after everything that
  // writes into them.
  ManifestSources m;
  m.bundleFolder = bundles;
  m.scriptFolder = scriptsOut;
  m.version = report.version;
  m.remotes = Texts(content, "remotes");
  m.allMediators = Texts(content, "allMediators");
  m.allLuaConfig = Texts(content, "allLuaConfig");
  m.allSpines = Texts(content, "allSpines");
  m.privateKeyPem = options.privateKeyPem;
  if (BuildManifest(m, bundles, &error).empty()) throw std::runtime_error("the manifest: " + error);
  return report;
}

// The content of `base` with `overlay` on top: files of the overlay replace those of the base, a
// bundle folder of the overlay replaces the base's folder whole, and content.json keys are merged.
json MergeSources(const fs::path& base, const fs::path& overlay, const fs::path& merged) {
  fs::remove_all(merged);
  fs::copy(base, merged, fs::copy_options::recursive);
  // The base's copy of an overlaid bundle goes first, so its dropped files vanish: a base folder
  // with a.png and b.png under an overlay with only a.png ends up with a.png alone.
  if (fs::is_directory(overlay / "bundles"))
    for (const auto& e : fs::directory_iterator(overlay / "bundles"))
      if (e.is_directory()) fs::remove_all(merged / "bundles" / e.path().filename());
  for (const fs::path& file : SortedFilesBelow(overlay)) {
    // Only the top-level content.json is held back for merging; one deeper down, such as
    // resources/content.json, is copied like other files.
    if (file.filename() == "content.json" && file.parent_path() == overlay) continue;
    fs::path target = merged / fs::relative(file, overlay);
    fs::create_directories(target.parent_path());
    fs::copy_file(file, target, fs::copy_options::overwrite_existing);
  }
  json content = ReadContent(base);
  json changes = json::parse(ReadWholeFile(overlay / "content.json"), nullptr, false);
  if (!changes.is_object()) throw std::runtime_error((overlay / "content.json").string() + " is not a JSON object");
  // A merge patch joins objects key by key, deletes keys set to null and replaces arrays whole, so
  // an overlay that changes "remotes" must give the full list.
  content.merge_patch(changes);
  WriteWholeFile(merged / "content.json", content.dump(2));
  return content;
}

std::shared_ptr<AppConfig> ReadManifest(const fs::path& bundles) {
  auto manifest = Loader::BlockLoadAssetWithPath<AppConfig>((bundles / AppConfig::BundleFileName()).string(), "appconfig");
  if (!manifest) throw std::runtime_error("cannot read the manifest in " + bundles.string());
  return manifest;
}

}  // namespace

BuildReport BuildPackage(const PackageOptions& options) {
  // Reading comes before the output is erased, so a bad content.json leaves the previous package
  // in place.
  json content = ReadContent(options.source);
  fs::remove_all(options.output);
  fs::create_directories(options.output);
  const fs::path scripts = options.output / ".build" / "scripts";
  BuildReport report = BuildContent(options.source, content, options, options.output, scripts);
  fs::remove_all(options.output / ".build");
  return report;
}

// The package must already have been built into package.output, because its manifest is the base
// of the comparison.
BuildReport BuildUpdate(const PackageOptions& package, const UpdateOptions& update) {
  const fs::path work = update.output / ".build";
  fs::remove_all(update.output);
  fs::create_directories(work);
  json content = MergeSources(package.source, update.overlay, work / "source");
  const fs::path scripts = work / "scripts";
  // Here `package` supplies only the settings file, the ver.txt text and the signing key; source
  // and output are the work folders passed beside it.
  BuildReport built = BuildContent(work / "source", content, package, work / "package", scripts);

  const fs::path oldBundles = package.output / "StreamingAssets" / kPlatformFolder;
  const fs::path newBundles = work / "package" / "StreamingAssets" / kPlatformFolder;
  auto installed = ReadManifest(oldBundles);
  auto newer = ReadManifest(newBundles);
  AppConfigCompareResult changed = installed->Compare(*newer);

  BuildReport report{built.version, {}};
  json files = json::array(), sizes = json::array();
  for (size_t i = 0; i < changed.files.size(); ++i) {
    const std::string& name = changed.files[i];
    // The manifest names bundles and scripts alike, so a name not found among the bundles is
    // looked for among the packed scripts.
    fs::path from = fs::exists(newBundles / name) ? newBundles / name : scripts / name;
    if (!fs::exists(from)) throw std::runtime_error("the update lists " + name + ", which was not built");
    fs::copy_file(from, update.output / name, fs::copy_options::overwrite_existing);
    report.files.push_back(name);
    files.push_back(name);
    // "sizes" runs parallel to "files", so an entry without a size gets 0 to keep the indexes
    // aligned.
    sizes.push_back(i < changed.sizes.size() ? changed.sizes[i] : 0);
  }
  // The new manifest is shipped even when the comparison did not list it; in that case it appears
  // in neither the report nor update.json.
  if (!fs::exists(update.output / AppConfig::BundleFileName()))
    fs::copy_file(newBundles / AppConfig::BundleFileName(), update.output / AppConfig::BundleFileName());
  WriteWholeFile(update.output / "update.json", json{{"version", built.version}, {"files", files}, {"sizes", sizes}}.dump(2));
  fs::remove_all(work);
  return report;
}

}  // namespace redoubt
