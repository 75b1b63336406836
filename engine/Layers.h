// Render layers by name: the engine's built-in ones and any a game registers.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class Layers {
 public:
  // The layer's number, or -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  static std::string LayerToName(int layer);
  // Names a free layer (8..31); returns its number, or -1 when none is free.
  static int Register(std::string_view name);
};

}  // namespace engine
