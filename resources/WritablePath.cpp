/*
 * Decides by comparing resolved paths: the target and the root folders go through the same
 * resolution, so links and ".." are gone from both sides before they are compared. Resolve does
 * the work, and Refusal turns its answer into a text.
 */
#include "resources/WritablePath.h"

#include <system_error>
#include <vector>

#include "engine/Application.h"
#include "resources/AssetBundlePathDefine.h"

namespace fs = std::filesystem;

namespace redoubt {
namespace {

// Absolute, with the symbolic links of the part that exists followed and "." and ".." folded.
fs::path Resolved(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return {};
  fs::path real = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : real;
}

// From root /data, the path /data/a/b is "a/b" and /other is "../other", so a leading ".." means
// outside. The root itself gives "." and counts as inside. An empty root, as Resolved returns on
// failure, holds nothing.
bool Inside(const fs::path& path, const fs::path& root) {
  if (root.empty()) return false;
  const fs::path relative = path.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::optional<fs::path> WritablePath::Resolve(const std::string& path, std::string* why) {
  std::vector<fs::path> roots;
  if (const std::string data = engine::Application::persistentDataPath(); !data.empty()) roots.push_back(Resolved(data));
  if (auto cache = AssetBundlePathDefine::apkTempPath(); cache && !cache->empty()) roots.push_back(Resolved(*cache));
  if (!path.empty()) {
    const fs::path target = Resolved(path);
    for (const auto& root : roots)
      if (!target.empty() && Inside(target, root)) return target;
  }
  if (why) *why = "refused to write \"" + path + "\": it is outside the data folder";
  return std::nullopt;
}

std::string WritablePath::Refusal(const std::string& path) {
  std::string why;
  return Resolve(path, &why) ? std::string() : why;
}

}  // namespace redoubt
