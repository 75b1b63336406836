// A panel's table of named parts: `names`[i] names the object `monos`[i] (a scene object or a
// component), set up with the template. Scripts and host components look parts up by name instead
// of searching the scene graph; lookups go through an index built on first use.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bind/Callback.h"
#include "engine/Component.h"
#include "engine/Weak.h"

namespace redoubt {

class ReferGameObjects : public engine::Component {
  REDOUBT_CLASS(ReferGameObjects, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::names>("names");
    d.template field<&Self::monos>("monos");
    d.template field<&Self::isDestroyed>("isDestroyed");
    d.template method<&Self::Get>("Get");
    d.template method<&Self::HasKey>("HasKey");
    d.template property<&Self::Length, nullptr>("Length");
    d.template method<&Self::SaveCache>("SaveCache");
    d.template method<&Self::GetCache>("GetCache");
    d.template method<&Self::Destroy>("Destroy");
  }

  std::vector<std::string> names;
  std::vector<engine::Weak<engine::Object>> monos;
  bool isDestroyed = false;
  std::unordered_map<std::string, bind::LuaValue> cache;  // any values scripts keep here

  // The object named n (the first match), or null with a warning naming this object and n.
  engine::Object* Get(std::string_view n) const;
  bool HasKey(std::string_view key) const;
  int Length() const { return static_cast<int>(monos.size()); }
  void SaveCache(const std::string& k, bind::LuaValue v) { cache[k] = std::move(v); }
  bind::LuaValue GetCache(const std::string& k) const;
  // Once: marks the table destroyed and drops its objects.
  void Destroy();
  void OnDestroy() override { Destroy(); }

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Index = std::unordered_map<std::string, size_t, NameHash, std::equal_to<>>;
  // Name → first position; rebuilt when the names were replaced or grew (scripts may edit them).
  const Index& Lookup() const;
  mutable Index index_;
  mutable size_t indexedNames_ = ~size_t{0};
};

}  // namespace redoubt
