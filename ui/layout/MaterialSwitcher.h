// Swaps the material of the first renderer below it by index.
#pragma once

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/Weak.h"

namespace redoubt {

class MaterialSwitcher : public engine::Component {
  REDOUBT_CLASS(MaterialSwitcher, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::mats>("mats");
    d.template field<&Self::index>("index");
    d.template property<&Self::render, nullptr>("render");
    d.template method<&Self::SwitchMat>("SwitchMat");
  }

  std::vector<std::shared_ptr<engine::Material>> mats;
  int index = 0;

  // The first renderer in the subtree, inactive ones included (looked up once).
  engine::Renderer* render();
  // Gives the renderer mats[i] and returns it; null (nothing changed) when i is not a valid index.
  std::shared_ptr<engine::Material> SwitchMat(int i);

 private:
  engine::Weak<engine::Renderer> _render;
  bool looked_ = false;
};

}  // namespace redoubt
