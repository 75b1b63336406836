/*
 * Builds asset bundles and the signed manifest that describes a folder of them. BuildBundle checks
 * each document against the class declarations before it is packed, looking up named assets in the
 * output folder, so dependencies have to be built before the bundles that use them. BuildManifest
 * comes last: DescribeManifest scans the finished bundles and scripts, BuildManifestBundle
 * serialises and signs the result, and the file is replaced by a rename. Failures come back as an
 * empty or null result, with the reason in `error` where the caller gave one.
 */
#include "resources/ContentTools.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "engine/AssetBundle.h"
#include "engine/AssetBundleFormat.h"
#include "engine/AssetKinds.h"
#include "engine/ObjectTemplate.h"
#include "engine/SerializedAsset.h"
#include "resources/AppConfig.h"
#include "resources/ABDependManager.h"
#include "resources/AssetBundleManager.h"
#include "resources/Atlas.h"
#include "resources/AtlasRelative.h"
#include "resources/CryptographHelper.h"
#include "resources/DestroyAutoUnload.h"
#include "resources/FileUtils.h"
#include "resources/Loader.h"
#include "resources/ManifestSignature.h"
#include "resources/QuobeALG.h"

namespace redoubt {
namespace {
namespace fs = std::filesystem;

// Returns false so that a caller can report and leave in one statement. `error` may be null; the
// text is then dropped.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool ReadWhole(const fs::path& file, engine::Bytes& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// MD5 over a sequence of length-prefixed pieces, so that no two different sequences collide by
// concatenation.
class PieceDigest {
 public:
  PieceDigest() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr); }
  void Add(engine::ByteView piece) {
    uint8_t length[8];
    // The length goes in as eight bytes, lowest first: 300 becomes 44, 1 and six zeros. Thus the
    // pieces "ab", "c" and "a", "bc" give different digests although their text joins to the same
    // "abc".
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(uint64_t{piece.size()} >> (8 * i));
    EVP_DigestUpdate(ctx_.get(), length, sizeof length);
    EVP_DigestUpdate(ctx_.get(), piece.data(), piece.size());
  }
  void Add(std::string_view text) { Add(engine::AsBytes(text)); }
  // Finishes the digest, so it may be called once, after the last Add.
  std::string Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_.get(), digest, &length);
    return CryptographHelper::ToHex({digest, length});
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

// `fileMd5` is taken over the file as stored, `contentMd5` over its unpacked contents. A bundle
// that is only stored differently changes the first and keeps the second.
struct ScannedBundle {
  std::string fileName;
  std::string fileMd5;
  std::string contentMd5;
  int32_t size = 0;
  std::vector<std::string> dependencyFiles;
};

bool ScanBundle(const fs::path& file, ScannedBundle& out, std::string* error) {
  engine::Bytes image;
  if (!ReadWhole(file, image)) return Fail(error, "cannot read " + file.generic_string());
  // The manifest keeps sizes as int32_t, so a larger file is refused before the cast below could
  // cut its size.
  if (image.size() > static_cast<size_t>(INT32_MAX)) return Fail(error, file.generic_string() + " is over 2 GiB");
  engine::BundleToc toc;
  std::string why;
  if (!engine::bundle_format::Parse(image, toc, &why)) return Fail(error, file.generic_string() + ": " + why);
  out.fileName = file.filename().string();
  out.fileMd5 = CryptographHelper::Md5Bytes(image);
  out.size = static_cast<int32_t>(image.size());
  // The change digest covers what a player sees (assets and dependencies), not how they are stored.
  PieceDigest content;
  // Dependencies are hashed under their logical names, but kept as file names, because
  // DescribeManifest looks them up by file.
  for (const auto& d : toc.dependencies) {
    content.Add(d);
    out.dependencyFiles.push_back(BundleFileNameOf(d));
  }
  engine::Bytes raw;
  for (const auto& entry : toc.entries) {
    if (!engine::bundle_format::ReadEntry(image, toc, entry, raw, &why))
      return Fail(error, file.generic_string() + ": " + why);
    // Name, class, kind and data are hashed in this order, entry by entry as the bundle lists
    // them. Changing the order here would change the digest of every bundle that has entries.
    content.Add(entry.name);
    content.Add(entry.className);
    content.Add(engine::ToString(entry.kind));
    content.Add(raw);
  }
  out.contentMd5 = content.Hex();
  return true;
}

}  // namespace

// "main" and "main.ab" give the same file name, as ".ab" is added only when there is no extension.
// Folders are dropped, so "ui/main" and "hud/main" coincide too.
std::string BundleFileNameOf(const std::string& logicalName) {
  const fs::path path(logicalName);
  const std::string ext = path.has_extension() ? path.extension().string() : ".ab";
  return QuobeALG::EncodeHexString(path.stem().string()) + ext;
}

namespace {
// Templates, scenes and serialised assets are checked against the class declarations when they are
// written, so a bundle never carries a document the game cannot load. The assets they name are
// looked up as the game would: in this bundle's own files, then in the dependencies already written
// to the same folder.
class DocumentChecker {
 public:
  // `files_` refers to the caller's list, which must outlive the checker and stay unchanged. A
  // dependency that does not load is left out here, so the assets it holds are simply not found.
  DocumentChecker(const std::vector<fs::path>& files, const BundleSources& sources, const fs::path& outFolder) : files_(files) {
    for (const auto& d : sources.dependencies)
      if (auto bundle = engine::AssetBundle::LoadFromFile(outFolder / BundleFileNameOf(d))) dependencies_.push_back(bundle);
    // The lambda keeps `this`, so a checker must not be copied or moved.
    lookup_ = [this](std::string_view name, const engine::ClassInfo& want) { return Find(name, want); };
  }
  ~DocumentChecker() {
    for (auto& bundle : dependencies_) bundle->Unload(true);
  }

  bool Check(const fs::path& file, std::string* error) const {
    const auto kind = engine::AssetKindForFile(file.filename().string());
    // Other kinds, and files whose kind is not recognised, pass without being read.
    if (kind != engine::AssetKind::Template && kind != engine::AssetKind::Scene && kind != engine::AssetKind::Serialized)
      return true;
    engine::Bytes bytes;
    if (!ReadWhole(file, bytes)) return Fail(error, "cannot read " + file.generic_string());
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string why;
    const std::string name = engine::AssetNameForFile(file.filename().string());
    // The parsed object is thrown away; what counts is whether parsing succeeded. References
    // inside the document are resolved through `lookup_`.
    const bool ok = kind == engine::AssetKind::Serialized ? engine::SerializedAsset::FromJson(text, name, lookup_, &why) != nullptr
                                                           : engine::ObjectTemplate::Parse(text, name, lookup_, &why) != nullptr;
    return ok || Fail(error, file.generic_string() + ": " + why);
  }

 private:
  std::shared_ptr<engine::Object> Find(std::string_view name, const engine::ClassInfo& want) const {
    for (const fs::path& f : files_) {
      const auto kind = engine::AssetKindForFile(f.filename().string());
      if (!kind || engine::AssetNameForFile(f.filename().string()) != name) continue;
      engine::Bytes bytes;
      // An unreadable candidate is passed over and the search goes on; so is one that fails to
      // decode below.
      if (!ReadWhole(f, bytes)) continue;
      std::string className, why;
      // Only serialised assets carry a class name of their own; for other kinds it stays empty and
      // KindServes gets just the kind.
      if (*kind == engine::AssetKind::Serialized)
        className = engine::SerializedAsset::ClassNameOf({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
      if (!engine::KindServes(*kind, className, want)) continue;
      // Decoding is given the same lookup, so an asset that names further assets leads back into
      // Find.
      if (auto asset = engine::DecodeAsset(*kind, std::move(bytes), std::string(name), want, lookup_, &why)) return asset;
    }
    for (const auto& bundle : dependencies_)
      if (auto asset = bundle->LoadAsset(name, want)) return asset;
    return nullptr;
  }

  const std::vector<fs::path>& files_;
  std::vector<std::shared_ptr<engine::AssetBundle>> dependencies_;
  engine::AssetLookup lookup_;
};
}  // namespace

// Answers the path of the written bundle, or an empty path on failure. Nothing is written until
// each file has been checked and added.
fs::path BuildBundle(const BundleSources& sources, const fs::path& outFolder, std::string* error) {
  auto fail = [error](std::string text) {
    Fail(error, std::move(text));
    return fs::path();
  };
  if (sources.name.empty()) return fail("a bundle needs a name");
  engine::BundleWriter writer(sources.name);
  for (const auto& d : sources.dependencies) writer.AddDependency(d);
  std::vector<fs::path> files = sources.files;
  // Makes the order of the entries independent of the order in which the caller listed the files.
  // Sorting comes before the checker is made, since that keeps a reference to this list.
  std::sort(files.begin(), files.end());
  const DocumentChecker checker(files, sources, outFolder);
  for (const auto& f : files)
    if (!checker.Check(f, error) || !writer.AddFile(f, error)) return {};
  std::error_code ec;
  fs::create_directories(outFolder, ec);
  const fs::path target = outFolder / BundleFileNameOf(sources.name);
  if (!writer.WriteFile(target, error)) return {};
  return target;
}

std::shared_ptr<AppConfig> DescribeManifest(const ManifestSources& sources, std::string* error) {
  auto fail = [error](std::string text) {
    Fail(error, std::move(text));
    return std::shared_ptr<AppConfig>();
  };
  auto manifest = std::make_shared<AppConfig>();
  manifest->SetName(AppConfig::configAssetName);
  manifest->version = sources.version;
  manifest->remotes = sources.remotes;
  manifest->allMediators = sources.allMediators;
  manifest->allLuaConfig = sources.allLuaConfig;
  manifest->allSpines = sources.allSpines;

  std::vector<ScannedBundle> bundles;
  std::map<std::string, size_t> index;
  for (const auto& file : SortedFilesBelow(sources.bundleFolder, ".ab")) {
    // Without this, a manifest written into the bundle folder would be listed by the next one.
    if (file.filename() == AppConfig::BundleFileName()) continue;  // an earlier manifest
    ScannedBundle b;
    if (!ScanBundle(file, b, error)) return nullptr;
    // The position is a placeholder; this pass only finds duplicates. Files are searched below the
    // folder but identified by bare name, so equal names in two subfolders clash.
    if (!index.emplace(b.fileName, 0).second)
      return fail("two bundle files are named " + b.fileName);
    bundles.push_back(std::move(b));
  }
  // Positions in this order are what the `depend` lists store, so the index can be filled only
  // after sorting.
  std::sort(bundles.begin(), bundles.end(), [](auto& a, auto& b) { return a.fileName < b.fileName; });
  for (size_t i = 0; i < bundles.size(); ++i) index[bundles[i].fileName] = i;

  auto& d = manifest->depends;
  for (size_t i = 0; i < bundles.size(); ++i) {
    // Everything the bundle needs, directly or through its dependencies, itself included.
    std::set<size_t> closure{i};
    std::vector<size_t> open{i};
    while (!open.empty()) {
      const size_t at = open.back();
      open.pop_back();
      for (const auto& dep : bundles[at].dependencyFiles) {
        auto it = index.find(dep);
        if (it == index.end())
          return fail(bundles[at].fileName + " depends on " + dep + ", which is not in the folder");
        // A bundle is queued only the first time it is met, so shared dependencies are walked once
        // and a cycle ends.
        if (closure.insert(it->second).second) open.push_back(it->second);
      }
    }
    AppConfigABDependsItem item;
    // The set yields ascending positions. If bundle 0 needs 1 and 1 needs 2, bundle 0 gets 0, 1, 2
    // and bundle 2 gets just 2.
    for (size_t c : closure) item.depend.push_back(static_cast<int32_t>(c));
    d.abs.push_back(bundles[i].fileName);
    // The arrays grow together, one entry per bundle, so a single position serves for all of them.
    // The installer compares files with `md5ForCheck`, hence the digest of the stored file there.
    d.md5.push_back(bundles[i].contentMd5);
    d.md5ForCheck.push_back(bundles[i].fileMd5);
    d.sizes.push_back(bundles[i].size);
    d.info.push_back(std::move(item));
  }

  struct Script {
    std::string md5;
    int32_t size;
  };
  std::map<std::string, Script> scripts;  // ordered by file name
  for (const auto& file : SortedFilesBelow(sources.scriptFolder, ".bytes")) {
    engine::Bytes bytes;
    if (!ReadWhole(file, bytes)) return fail("cannot read " + file.generic_string());
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return fail(file.generic_string() + " is over 2 GiB");
    const std::string name = file.filename().string();
    // Scripts are known by bare file name as well, so two of the same name in different subfolders
    // are an error rather than one hiding the other.
    if (!scripts.emplace(name, Script{CryptographHelper::Md5Bytes(bytes), static_cast<int32_t>(bytes.size())}).second)
      return fail("two script files are named " + name);
  }
  for (auto& [name, script] : scripts) {
    d.luas.push_back(name);
    d.luaMd5s.push_back(script.md5);
    d.luaSizes.push_back(script.size);
  }

  if (std::string problem = d.CheckInvariants(); !problem.empty()) return fail(problem);
  manifest->FillRemoteMap();
  return manifest;
}

// The signature is made over ManifestSignature::Payload, not over the JSON text or the bundle's
// bytes, and travels as a second asset beside the document. Exceptions become an error text and an
// empty result.
engine::Bytes BuildManifestBundle(const AppConfig& manifest, const std::string& privateKeyPem, std::string* error) {
  try {
    const std::string document = engine::SerializedAsset::ToJson(manifest);
    const std::string signature = ManifestSignature::Sign(ManifestSignature::Payload(manifest), privateKeyPem);
    engine::BundleWriter writer(AppConfig::configAssetName);
    writer.Add(AppConfig::configAssetName, engine::AssetKind::Serialized, engine::ToBytes(document));
    writer.Add(ManifestSignature::AssetName(), engine::AssetKind::Text, engine::ToBytes(signature));
    return writer.Build(error);
  } catch (const std::exception& e) {
    Fail(error, e.what());
    return {};
  }
}

fs::path BuildManifest(const ManifestSources& sources, const fs::path& outFolder, std::string* error) {
  auto fail = [error](std::string text) {
    Fail(error, std::move(text));
    return fs::path();
  };
  RegisterResourceClasses();
  auto manifest = DescribeManifest(sources, error);
  if (!manifest) return {};
  engine::Bytes image = BuildManifestBundle(*manifest, sources.privateKeyPem, error);
  if (image.empty()) return {};
  std::error_code ec;
  fs::create_directories(outFolder, ec);
  const fs::path target = outFolder / AppConfig::BundleFileName();
  // In the same folder as the target, so the rename stays within one file system.
  const fs::path temporary = target.string() + ".tmp";
  {
    // The inner block closes the stream, and with it flushes its buffer, before the file is
    // renamed. A folder that could not be created above shows up here as a failed write.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) return fail("cannot write " + temporary.generic_string());
  }
  // Replaces an earlier manifest in one step, so a reader finds either the old file or the new
  // one.
  fs::rename(temporary, target, ec);
  if (ec) return fail("cannot write " + target.generic_string() + ": " + ec.message());
  return target;
}

}  // namespace redoubt
