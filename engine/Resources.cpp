/*
 * Finds asset files by name, decodes them and shares the results through a weak cache. Load goes
 * through LoadPath, which picks candidate files, LoadCandidate, which checks type and cache, and
 * LoadFile, which reads and decodes; references inside an asset re-enter LoadPath one level
 * deeper. LoadAll walks a folder itself and joins at LoadCandidate. The cache and the font index
 * are process-wide and stay until ClearCache.
 */
#include "engine/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/Application.h"
#include "engine/AssetKinds.h"
#include "engine/Log.h"
#include "engine/SerializedAsset.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

// Load starts at depth 0, and depth 17 is refused. An asset enters the cache only after it is
// loaded, so the cache cannot stop a cycle of references; this limit does.
constexpr int kMaxReferenceDepth = 16;

// Weak pointers let an asset die with its last user; until then, requests for the same file share
// it.
std::map<std::pair<std::string, const ClassInfo*>, std::weak_ptr<Object>>& Cache() {
  static std::map<std::pair<std::string, const ClassInfo*>, std::weak_ptr<Object>> cache;
  return cache;
}

// The font files of the development font folders by asset name, the first of each name kept; built
// on first need and again when the folders change.
struct FontIndex {
  std::vector<fs::path> folders;
  std::map<std::string, fs::path> files;
  bool built = false;
};

FontIndex& Fonts() {
  static FontIndex index;
  return index;
}

// The result points into the index, so it is valid until the index is rebuilt or cleared.
const fs::path* MachineFont(const std::string& name) {
  const auto& folders = Application::info().fontFolders;
  FontIndex& index = Fonts();
  if (!index.built || index.folders != folders) {
    index = {folders, {}, true};
    for (const fs::path& folder : folders) {
      // A folder that is missing or fails midway ends its own scan without an exception; files
      // found so far are kept and the next folder follows.
      std::error_code ec;
      std::vector<fs::path> found;
      for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
           !ec && it != end; it.increment(ec)) {
        std::string file = it->path().filename().string();
        if (AssetKindForFile(file) == AssetKind::Font && it->is_regular_file(ec)) found.push_back(it->path());
      }
      // Directory order is unspecified, so sorting decides which of two files with one name wins.
      // emplace then keeps the first, which lets earlier folders win over later ones.
      std::sort(found.begin(), found.end());
      for (auto& file : found) index.files.emplace(AssetNameForFile(file.filename().string()), file);
    }
  }
  auto it = index.files.find(name);
  return it == index.files.end() ? nullptr : &it->second;
}

// The error pointer may be null. The return value lets callers write the error and return null in
// one comma expression.
bool SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// "UI/panel" → {"UI", "panel"}; false for paths that would leave the Resources folder.
bool SplitPath(std::string_view path, fs::path& folder, std::string& name) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find(':') != std::string_view::npos)
    return false;
  fs::path rel;
  size_t start = 0;
  std::vector<std::string> parts;
  // The bound includes the end of the path so that a trailing slash yields an empty last part and
  // is refused: "UI/" fails, while "UI" gives an empty folder and the name "UI".
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  name = parts.back();
  parts.pop_back();
  for (auto& p : parts) rel /= p;
  folder = rel;
  return true;
}

// An empty file counts as read and gives no bytes; failure means it could not be opened or the
// stream broke.
bool ReadFile(const fs::path& file, Bytes& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::shared_ptr<Object> LoadFile(const fs::path& file, const std::string& path, AssetKind kind, const ClassInfo& type,
                                 int depth, std::string* error);

// One file as `type`: `served` tells whether the file can be that type at all.
std::shared_ptr<Object> LoadCandidate(const fs::path& file, const std::string& path, const ClassInfo& type, int depth,
                                      std::string* error, bool& served) {
  // Callers pass only files whose kind is known, so the optional holds a value here.
  AssetKind kind = *AssetKindForFile(file.filename().string());
  // A file gives one object whatever type it was asked for, except a picture asked for as a sprite.
  const ClassInfo* variant = kind == AssetKind::Texture && &type == &Sprite::StaticClass() ? &type : nullptr;
  // One picture can thus have two entries, the texture under a null variant and the sprite under
  // its class, and neither replaces the other.
  auto cacheKey = std::make_pair(file.string(), variant);
  if (auto it = Cache().find(cacheKey); it != Cache().end()) {
    // An object can be destroyed while someone still holds it; such an entry is dropped and the
    // file is loaded afresh.
    if (auto asset = it->second.lock(); asset && !asset->IsDestroyed()) {
      served = KindServes(kind, asset->GetClass().name, type);
      return served ? asset : nullptr;
    }
    Cache().erase(it);
  }
  std::string className;
  // The file name does not tell the class of a serialized asset, so it is read from the content
  // before deciding whether the file fits.
  if (kind == AssetKind::Serialized) {
    Bytes bytes;
    if (ReadFile(file, bytes)) className = SerializedAsset::ClassNameOf(ToText(bytes));
  }
  served = KindServes(kind, className, type);
  if (!served) return nullptr;
  auto asset = LoadFile(file, path, kind, type, depth, error);
  // Failures are not remembered, so the next request tries the file again.
  if (asset) Cache()[cacheKey] = asset;
  return asset;
}

std::shared_ptr<Object> LoadPath(std::string_view path, const ClassInfo& type, int depth, std::string* error) {
  fs::path folder;
  std::string name;
  if (!SplitPath(path, folder, name)) return SetError(error, std::string("'").append(path).append("' is not a resource path")), nullptr;
  fs::path dir = Application::info().resourcesPath / folder;
  std::error_code ec;
  std::vector<fs::path> candidates;
  // Looks in this one folder without descending. If the folder does not exist, the list stays
  // empty and the search goes on to the fonts.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string file = it->path().filename().string();
    if (AssetNameForFile(file) == name && AssetKindForFile(file)) candidates.push_back(it->path());
  }
  std::sort(candidates.begin(), candidates.end());
  for (auto& file : candidates) {
    bool served = false;
    auto asset = LoadCandidate(file, std::string(path), type, depth, error, served);
    // The first file that fits the type settles the request, even if loading it failed: the result
    // is then null with the error from LoadFile, and later candidates are not tried.
    if (served) return asset;
  }
  // Font folders come second, so a fitting font in the resources wins. They are searched by the
  // last part of the path alone: "Fonts/Title" looks for "Title".
  if (KindServes(AssetKind::Font, {}, type) && !Application::info().fontFolders.empty())
    if (const fs::path* file = MachineFont(name)) {
      bool served = false;
      auto asset = LoadCandidate(*file, std::string(path), type, depth, error, served);
      if (served) return asset;
    }
  return SetError(error, "no resource '" + std::string(path) + "' of type " + std::string(type.name)), nullptr;
}

std::shared_ptr<Object> LoadFile(const fs::path& file, const std::string& path, AssetKind kind, const ClassInfo& type,
                                 int depth, std::string* error) {
  if (depth > kMaxReferenceDepth) return SetError(error, path + ": references nest too deep (a cycle?)"), nullptr;
  Bytes bytes;
  if (!ReadFile(file, bytes)) return SetError(error, path + ": cannot be read"), nullptr;
  std::shared_ptr<Object> asset;
  std::string problem;
  if (kind == AssetKind::Texture && &type == &Sprite::StaticClass()) {
    // The sprite shares the texture that Load(path, Texture2D) gives.
    auto texture = std::dynamic_pointer_cast<Texture2D>(LoadPath(path, Texture2D::StaticClass(), depth + 1, &problem));
    if (texture) asset = Sprite::WholePicture(texture);
  } else {
    AssetLookup lookup = [depth](std::string_view name, const ClassInfo& want) {
      // References go through the same cache, so two assets that name one texture share it. The
      // error text of a failed reference is dropped, and the decoder just receives null.
      return LoadPath(name, want, depth + 1, nullptr);
    };
    asset = DecodeAsset(kind, std::move(bytes), AssetNameForFile(file.filename().string()), Object::StaticClass(), lookup, &problem);
  }
  if (!asset) {
    // Failures up to the read return above and reach the caller through the error pointer alone;
    // later ones are logged as well.
    Log::Error("Resources: '" + path + "' cannot be loaded: " + problem);
    return SetError(error, path + ": " + problem), nullptr;
  }
  return asset;
}

}  // namespace

std::shared_ptr<Object> Resources::Load(std::string_view path, const ClassInfo& type, std::string* error) {
  return LoadPath(path, type, 0, error);
}

std::vector<std::shared_ptr<Object>> Resources::LoadAll(std::string_view folder, const ClassInfo& type) {
  std::vector<std::shared_ptr<Object>> out;
  fs::path rel;
  std::string last;
  // "UI/" and "UI" mean the same folder, and an empty name means the whole resources folder. A
  // refused path gives an empty result without an error.
  std::string prefix(folder);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  if (!prefix.empty() && !SplitPath(prefix, rel, last)) return out;
  fs::path root = Application::info().resourcesPath;
  fs::path dir = prefix.empty() ? root : root / rel / last;
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    auto kind = AssetKindForFile(it->path().filename().string());
    // Scenes are left out whatever type is asked for.
    if (kind && *kind != AssetKind::Scene) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  // Every file that can be the type, several of one name included.
  for (auto& file : files) {
    fs::path relative = fs::relative(file.parent_path(), root, ec);
    std::string name = AssetNameForFile(file.filename().string());
    // Rebuilds the path Load would take, such as "UI/panel", because loading a sprite looks its
    // texture up by it. A file directly in the root has the relative folder ".", which SplitPath
    // would refuse, so its name stands alone.
    std::string path = relative == "." ? name : (relative / name).generic_string();
    bool served = false;
    // A file that fails to load is left out and the rest still load.
    if (auto asset = LoadCandidate(file, path, type, 0, nullptr, served)) out.push_back(std::move(asset));
  }
  return out;
}

void Resources::ClearCache() {
  // Assets in use live on with their holders, but the next load of the same file makes a new
  // object.
  Cache().clear();
  // Also resets the built flag, so the next font lookup scans the folders again.
  Fonts() = {};
}

}  // namespace engine
