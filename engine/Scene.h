// Scenes by build index. A scene is a registered builder that creates its objects; loading one
// (deferred to the end of the frame) destroys the objects of the loaded scenes except those marked to
// survive scene loads, then runs the builder. Additive scenes are loaded beside the others by path;
// paths that are not registered are asked of the path source (scenes stored in asset bundles).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

struct SceneInfo {
  int buildIndex = -1;
  std::string path;
  std::function<void()> build;
};

class SceneManager {
 public:
  static constexpr int kDontDestroyOnLoad = -1;

  void Register(int buildIndex, std::string path, std::function<void()> build);
  bool IsRegistered(int buildIndex) const;
  const SceneInfo* FindByPath(const std::string& path) const;
  int count() const { return static_cast<int>(scenes_.size()); }

  // Requests; they take effect at the end of the current frame.
  void LoadScene(int buildIndex);
  void LoadSceneAdditive(const std::string& path);
  // Closes the most recent additive scene of that path (its root objects are destroyed).
  void UnloadScene(const std::string& path);
  bool IsSceneLoaded(const std::string& path) const;

  // Builders of scenes known by path only: answers a path with its builder, or an empty function.
  using PathSource = std::function<std::function<void()>(const std::string& path)>;
  static void SetPathSource(PathSource source);

  int activeScene() const { return active_; }   // handle of the scene new objects go to
  int activeBuildIndex() const { return activeIndex_; }
  std::vector<int> loadedScenes() const { return loaded_; }
  bool HasPendingLoad() const { return pendingSingle_ >= 0 || !pendingAdditive_.empty(); }

  // Carried out by the engine at the end of the frame.
  void ApplyPendingLoads();
  // Loads scene `buildIndex` at once (the engine's first frame).
  void LoadNow(int buildIndex);
  void UnloadAll();

 private:
  const SceneInfo* Find(int buildIndex) const;
  void Build(const SceneInfo& info, bool single);

  std::vector<SceneInfo> scenes_;
  std::vector<int> loaded_;
  int nextHandle_ = 1;
  int active_ = 0;
  int activeIndex_ = -1;
  int pendingSingle_ = -1;
  std::vector<std::string> pendingAdditive_;
  std::vector<std::string> pendingUnload_;
  std::vector<std::pair<int, std::string>> paths_;  // loaded handle → its path
};

}  // namespace engine
