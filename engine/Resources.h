// Built-in resources: assets in the package's Resources folder (Application::info().resourcesPath),
// loaded by path without extension, as scripts name them: Resources::Load("UI/LoadingPanel").
//
// A path names the files of its folder whose name without extension matches; the file's extension
// gives its kind (see AssetKinds.h: .png/.jpg texture, .txt/.bytes/.json text, .prefab template,
// .asset serialised asset, .mat, .shader, .sprite, .spriteatlas). When several files match, the
// first (in file-name order) that loads as the requested type is taken. References inside these
// assets ({"asset": name}) name other resources by path. Paths that leave the folder ("..", absolute
// paths) are refused. A loaded asset is shared while anyone holds it.
//
// A font file the folder lacks ("fonts/DejaVuSans" asked for as a font, or named by a .fontsettings)
// comes from Application::info().fontFolders when development tools set them: the first file of
// that name with a font extension, folders in order, each searched with its subfolders in path
// order. A content source keeps its fonts out of the repository that way, as a package build copies
// them in from the same folders.
//
// Frame loop only. A missing resource gives null quietly; a damaged one also logs an error.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ClassDecl.h"
#include "engine/Object.h"

namespace engine {

class Resources {
  REDOUBT_PLAIN_CLASS(Resources)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template overloads<&Self::LoadAnyType, &Self::LoadOfType>("Load");
    d.template overloads<&Self::LoadAllAnyType,
                         static_cast<std::vector<std::shared_ptr<Object>> (*)(std::string_view, const ClassInfo&)>(&Self::LoadAll)>(
        "LoadAll");
  }

  static std::shared_ptr<Object> Load(std::string_view path, const ClassInfo& type = Object::StaticClass(),
                                      std::string* error = nullptr);
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path) {
    return std::dynamic_pointer_cast<T>(Load(path, T::StaticClass()));
  }
  // The forms scripts call: Resources.Load(path [, type]), nil when there is none.
  static std::shared_ptr<Object> LoadAnyType(std::string_view path) { return Load(path); }
  static std::shared_ptr<Object> LoadOfType(std::string_view path, const ClassInfo& type) { return Load(path, type); }
  // Every asset below `folder` (its subfolders included) that loads as `type`, in path order.
  static std::vector<std::shared_ptr<Object>> LoadAll(std::string_view folder, const ClassInfo& type = Object::StaticClass());
  static std::vector<std::shared_ptr<Object>> LoadAllAnyType(std::string_view folder) { return LoadAll(folder); }
  template <class T>
  static std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
    std::vector<std::shared_ptr<T>> out;
    for (auto& o : LoadAll(folder, T::StaticClass()))
      if (auto t = std::dynamic_pointer_cast<T>(o)) out.push_back(std::move(t));
    return out;
  }
  // Forgets which assets were loaded (a restart; a changed Resources folder in tests).
  static void ClearCache();
};

}  // namespace engine
