// Sprites packed together under a tag, and the engine's late binding of atlases.
//
// Late binding: content refers to an atlas by tag without carrying it. Whoever needs such an atlas
// calls SpriteAtlasManager::RequestAtlas(tag, action); the engine hands the request to the one
// handler that host code registered (the loader), which answers by calling `action` with
// the atlas once it has it — possibly frames later, possibly never (a failed load). Each request
// reaches the handler; bound atlases are remembered by tag (weakly) so later requests are answered at
// once. Handler and bound atlases are per-engine state (its slot). Frame loop only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/Sprite.h"

namespace engine {

class SpriteAtlas : public Object {
  REDOUBT_CLASS(SpriteAtlas, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::tag, nullptr>("tag");
    d.template property<&Self::spriteCount, nullptr>("spriteCount");
    d.template method<&Self::GetSprite>("GetSprite");
  }

  SpriteAtlas() = default;
  SpriteAtlas(std::string tag, std::vector<std::shared_ptr<Sprite>> sprites);

  const std::string& tag() const { return tag_; }
  int spriteCount() const { return static_cast<int>(sprites_.size()); }
  // The first sprite of that name, or null.
  std::shared_ptr<Sprite> GetSprite(const std::string& name) const;
  const std::vector<std::shared_ptr<Sprite>>& sprites() const { return sprites_; }

 private:
  std::string tag_;
  std::vector<std::shared_ptr<Sprite>> sprites_;
};

class SpriteAtlasManager {
 public:
  using Bind = std::function<void(std::shared_ptr<SpriteAtlas>)>;
  // The handler gets the tag and the action to call with the atlas.
  using Handler = std::function<void(const std::string& tag, Bind bind)>;

  // Installs (or, with an empty handler, removes) the engine's handler of atlas requests.
  static void SetAtlasRequested(Handler handler);
  static bool HasHandler();
  // Asks for the atlas of `tag`: answered at once if bound before, else through the handler (false
  // when there is none; `action` is then never called).
  static bool RequestAtlas(const std::string& tag, Bind action);
  // Remembers an atlas under its tag (what answering a request does).
  static void BindAtlas(const std::string& tag, std::shared_ptr<SpriteAtlas> atlas);
  static std::shared_ptr<SpriteAtlas> Bound(const std::string& tag);
};

}  // namespace engine
