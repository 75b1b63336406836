#include "ui/layout/ReferGameObjects.h"

#include "engine/GameObject.h"
#include "engine/Log.h"

namespace redoubt {

engine::Object* ReferGameObjects::Get(std::string_view n) const {
  for (size_t i = 0; i < names.size() && i < monos.size(); ++i)
    if (names[i] == n) return monos[i].get();
  engine::Log::Warning(gameObject()->name() + "ReferGameObjects : not found the key [" + std::string(n) + "]");
  return nullptr;
}

bool ReferGameObjects::HasKey(std::string_view key) const {
  for (const std::string& name : names)
    if (name == key) return true;
  return false;
}

}  // namespace redoubt
