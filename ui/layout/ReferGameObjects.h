// A panel's table of named parts: `names`[i] names the object `monos`[i] (a scene object or a
// component), set up with the template. Scripts and host components look parts up by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
    d.template method<&Self::Get>("Get");
    d.template method<&Self::HasKey>("HasKey");
    d.template property<&Self::Length, nullptr>("Length");
  }

  std::vector<std::string> names;
  std::vector<engine::Weak<engine::Object>> monos;

  // The object named n (the first match), or null with a warning naming this object and n.
  engine::Object* Get(std::string_view n) const;
  bool HasKey(std::string_view key) const;
  int Length() const { return static_cast<int>(monos.size()); }
};

}  // namespace redoubt
