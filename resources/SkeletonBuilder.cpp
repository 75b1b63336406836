/*
 * Checks a skeleton's JSON against its atlas and produces a completed document in which each
 * region states its sprite and size. Build loads the atlas, runs the runtime's own parser over the
 * text, refuses unknown keys and then fills in the defaults. Faults inside travel as exceptions
 * that name the file; BuildSkeleton turns them into an empty string and a message, and
 * WriteSkeleton saves the text only if there is one.
 */
#include "resources/SkeletonBuilder.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/AssetKinds.h"
#include "engine/SpriteAtlas.h"
#include "engine/Texture2D.h"
#include "engine/anim/SkeletonData.h"

namespace redoubt {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A fault of the build, already naming its file.
struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const fs::path& file, const std::string& what) {
  throw BuildError(file.generic_string() + ": " + what);
}

engine::Bytes ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file, "cannot be read");
  return engine::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The keys the format knows at each level; anything else is a mistake of the author.
using Keys = std::vector<std::string_view>;

// Throws at the first key outside the list; `place` is the path put before the message, empty for
// the document root.
void OnlyKeys(const fs::path& file, const Json& object, const Keys& keys, const std::string& place) {
  if (!object.is_object()) return;  // the reader reports the wrong kind with its own words
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (std::string_view k : keys) known = known || key == k;
    if (!known) Fail(file, (place.empty() ? "" : place + ": ") + "unknown key \"" + key + "\"");
  }
}

void CheckKeys(const fs::path& file, const Json& root) {
  OnlyKeys(file, root, {"atlas", "bones", "slots", "skins", "animations"}, "");
  // Visits the children of a list or an object and labels them "bones[0]" or "bones.arm"; a
  // missing key or another kind of value visits nothing.
  auto each = [](const Json& parent, const char* key, auto&& visit) {
    if (!parent.contains(key)) return;
    const Json& list = parent.at(key);
    if (list.is_array())
      for (size_t i = 0; i < list.size(); ++i) visit(list[i], std::string(key) + "[" + std::to_string(i) + "]");
    else if (list.is_object())
      for (const auto& [name, value] : list.items()) visit(value, std::string(key) + "." + name);
  };
  each(root, "bones", [&](const Json& b, const std::string& at) {
    OnlyKeys(file, b, {"name", "parent", "x", "y", "rotation", "scaleX", "scaleY"}, at);
  });
  each(root, "slots", [&](const Json& s, const std::string& at) { OnlyKeys(file, s, {"name", "bone", "attachment", "color"}, at); });
  each(root, "skins", [&](const Json& skin, const std::string& skinAt) {
    if (!skin.is_object()) return;
    // Skins nest as skin, slot, attachment, so a region's place reads like
    // "skins.default.body.torso".
    for (const auto& [slot, attachments] : skin.items()) {
      if (!attachments.is_object()) continue;
      for (const auto& [name, region] : attachments.items())
        OnlyKeys(file, region, {"sprite", "x", "y", "rotation", "scaleX", "scaleY", "width", "height", "color"},
                 skinAt + "." + slot + "." + name);
    }
  });
  each(root, "animations", [&](const Json& animation, const std::string& animAt) {
    OnlyKeys(file, animation, {"bones", "slots"}, animAt);
    const std::pair<const char*, Keys> timelines[] = {{"bones", {"rotate", "translate", "scale"}},
                                                      {"slots", {"attachment", "color"}}};
    // Places grow level by level, ending for example in "animations.walk.bones.arm.rotate[0]".
    for (const auto& [group, kinds] : timelines)
      each(animation, group, [&](const Json& target, const std::string& targetAt) {
        OnlyKeys(file, target, kinds, animAt + "." + targetAt);
        if (!target.is_object()) return;
        for (const auto& [kind, frames] : target.items()) {
          // The last case serves translate and scale only, because the check above has already
          // thrown on other kinds.
          const Keys fields = kind == "rotate"       ? Keys{"time", "angle"}
                              : kind == "attachment" ? Keys{"time", "name"}
                              : kind == "color"      ? Keys{"time", "color"}
                                                     : Keys{"time", "x", "y"};
          if (!frames.is_array()) continue;
          for (size_t i = 0; i < frames.size(); ++i)
            OnlyKeys(file, frames[i], fields, animAt + "." + targetAt + "." + kind + "[" + std::to_string(i) + "]");
        }
      });
  });
}

// The atlas, with its pictures found below `root` by asset name.
std::shared_ptr<engine::SpriteAtlas> ReadAtlas(const SkeletonSources& s, const fs::path& root, const std::string& name) {
  // The first extension with a file wins, and a picture that does not decode throws instead of
  // trying the next one. Null means that no file was found.
  engine::AssetLookup lookup = [&root](std::string_view asset, const engine::ClassInfo& want) -> std::shared_ptr<engine::Object> {
    for (const char* ext : {".png", ".jpg", ".jpeg"}) {
      fs::path file = root / (std::string(asset) + ext);
      std::error_code ec;
      if (!fs::is_regular_file(file, ec)) continue;
      std::string problem;
      // The dereference needs AssetKindForFile to recognise each extension in the list above, so a
      // new one must be known there too.
      auto picture = engine::DecodeAsset(*engine::AssetKindForFile(file.filename().string()), ReadAll(file),
                                         std::string(asset), want, nullptr, &problem);
      if (!picture) Fail(file, problem);
      return picture;
    }
    return nullptr;
  };
  std::string problem;
  auto atlas = std::dynamic_pointer_cast<engine::SpriteAtlas>(engine::DecodeAsset(
      engine::AssetKind::SpriteAtlas, ReadAll(s.atlas), name, engine::SpriteAtlas::StaticClass(), lookup, &problem));
  // The cast gives null both for a failed decode and for an object of another type.
  if (!atlas) Fail(s.atlas, problem + " (pictures are looked up below " + root.generic_string() + ")");
  return atlas;
}

std::string Build(const SkeletonSources& s) {
  fs::path root = s.root.empty() ? s.atlas.parent_path() : s.root;
  // An atlas given as a bare file name has no parent path, so the current folder stands in.
  if (root.empty()) root = ".";
  std::string atlasName = s.atlasName;
  // With root "content", the atlas "content/ui/hero.json" is named "ui/hero"; one outside the root
  // would start with ".." and is refused below.
  if (atlasName.empty()) atlasName = fs::relative(s.atlas, root).replace_extension().generic_string();
  if (atlasName.empty() || atlasName.starts_with("..")) Fail(s.atlas, "is not below " + root.generic_string());
  engine::Bytes bytes = ReadAll(s.skeleton);
  auto atlas = ReadAtlas(s, root, atlasName);
  std::string text(bytes.begin(), bytes.end());
  std::string name = s.skeleton.stem().string();
  try {
    // The parsed result is discarded; the call is made for its checks, so the steps below work on
    // text the runtime accepts.
    engine::SkeletonData::Parse(text, atlas, name);  // every fault the runtime would find
  } catch (const engine::SkeletonFormatError& e) {
    Fail(s.skeleton, e.what());
  }
  Json doc = Json::parse(text);
  CheckKeys(s.skeleton, doc);

  // Every region gets its sprite and size written out; a sprite the atlas lacks is an error here.
  doc["atlas"] = atlasName;
  if (doc.contains("skins"))
    for (auto& [skin, slots] : doc["skins"].items())
      for (auto& [slot, attachments] : slots.items())
        for (auto& [attachment, region] : attachments.items()) {
          // A region without "sprite" uses its attachment name, so "torso" looks for the sprite
          // "torso".
          std::string sprite = region.value("sprite", attachment);
          auto found = atlas->GetSprite(sprite);
          if (!found)
            Fail(s.skeleton, "skins." + skin + "." + slot + "." + attachment + ": no sprite '" + sprite + "' in atlas '" +
                                 atlasName + "'");
          region["sprite"] = sprite;
          // Written sizes win over the atlas: for a 64 by 32 sprite, a region with only width 100
          // keeps 100 and gets height 32.
          if (!region.contains("width")) region["width"] = found->rect().width;
          if (!region.contains("height")) region["height"] = found->rect().height;
        }
  return doc.dump(2) + "\n";
}

}  // namespace

// An empty result always means failure, since a successful one ends in a newline; WriteSkeleton
// relies on this.
std::string BuildSkeleton(const SkeletonSources& sources, std::string* error) {
  try {
    return Build(sources);
  } catch (const BuildError& e) {
    // A BuildError already names its file, while other exceptions get the skeleton's path put in
    // front.
    if (error) *error = e.what();
  } catch (const std::exception& e) {  // a file system fault
    if (error) *error = sources.skeleton.generic_string() + ": " + e.what();
  }
  return {};
}

bool WriteSkeleton(const SkeletonSources& sources, const fs::path& out, std::string* error) {
  // The text is complete before the output is opened, so a failed build leaves an existing file
  // untouched.
  std::string text = BuildSkeleton(sources, error);
  if (text.empty()) return false;
  std::error_code ec;
  // The error code is not looked at, because a folder that could not be made shows up as a failed
  // open below.
  if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  // Flushing brings out errors of buffered data before success is reported.
  if (!file || !file.write(text.data(), static_cast<std::streamsize>(text.size())) || !file.flush()) {
    if (error) *error = out.generic_string() + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace redoubt
