// Alpha and input switches for a subtree: the alphas of nested groups multiply into every vertex
// drawn below them (unless a group ignores its parents); interactable and blocksRaycasts are kept
// for input.
#pragma once

#include "engine/Component.h"

namespace engine {

class CanvasGroup : public Component {
  REDOUBT_CLASS(CanvasGroup, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::alpha, &Self::SetAlpha>("alpha");
    d.template field<&Self::interactable>("interactable");
    d.template field<&Self::blocksRaycasts>("blocksRaycasts");
    d.template property<&Self::ignoreParentGroups, &Self::SetIgnoreParentGroups>("ignoreParentGroups");
  }

  float alpha() const { return alpha_; }
  void SetAlpha(float a);
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool v);
  bool interactable = true;
  bool blocksRaycasts = true;

  void OnEnable() override;
  void OnDisable() override;

 private:
  float alpha_ = 1;
  bool ignoreParentGroups_ = false;
};

}  // namespace engine
