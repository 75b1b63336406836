// Shader property names as the engine's property ids, asked once per name and kept.
#pragma once

#include <string_view>

namespace redoubt {

class ShaderNameIDCache {
 public:
  static int GetID(std::string_view name);
};

}  // namespace redoubt
