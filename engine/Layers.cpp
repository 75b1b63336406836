/*
 * Keeps one process-wide table of 32 names in which a layer's number is its index; lookups scan
 * it, and registering fills the first unnamed slot from 8 up.
 */
#include "engine/Layers.h"

#include <array>

namespace engine {
namespace {
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
  return names;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
  // Unnamed slots hold empty strings, so an empty name would otherwise match one of them.
  if (name.empty()) return -1;
  auto& names = Names();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return Names()[static_cast<size_t>(layer)];
}

int Layers::Register(std::string_view name) {
  if (int existing = NameToLayer(name); existing >= 0) return existing;
  auto& names = Names();
  for (size_t i = 8; i < names.size(); ++i)
    if (names[i].empty()) {
      names[i] = name;
      return static_cast<int>(i);
    }
  return -1;
}

}  // namespace engine
