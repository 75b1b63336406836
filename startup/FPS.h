// A frame-rate readout for testers: counts frames and, each time more than `updateInterval` seconds
// of real time have passed, turns the count into frames per second; the GUI pass shows "fps:" and the
// figure.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/gui/ImmediateGUI.h"

namespace redoubt {

class FPS : public engine::Component, public engine::gui::IGUIDrawer {
  REDOUBT_HOST_CLASS(FPS, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::updateInterval>("updateInterval");
    d.template field<&Self::lastInterval>("lastInterval");
    d.template field<&Self::frames>("frames");
    d.template field<&Self::fps>("fps");
  }

  float updateInterval = 0.5f;
  double lastInterval = 0;  // real time since start-up when the count began
  int frames = 0;
  float fps = 0;

  // "fps:" followed by the figure.
  std::string Label() const;

  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnGUI() override;
};

}  // namespace redoubt
