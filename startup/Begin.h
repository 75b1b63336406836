// The first scene's boot: brings the host from nothing to a running Lua game, at launch and after
// every restart (a restart reloads the first scene in the same process).
//
//   full screen → DevelopmentTips → splash → atlas table → manifest → version check (stale
//   downloads: clear the update folder and restart) → scaled size logged → notch flag → tracking
//   event "Begin" → translation hook cleared → SDK start-up → (all reported) splash hidden, Lua host.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace redoubt {

class Begin : public engine::Component {
  REDOUBT_HOST_CLASS(Begin, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}

  void Start() override;

  // A version's build number and release prefix ("1.3.207": 207 and "1.3"); none for a text without
  // a point or with a last part that is not a decimal integer.
  struct Version {
    long build;
    std::string release;
  };
  static std::optional<Version> ParseVersion(const std::string& text);
  // Whether a manifest of version `manifest` is still good for a package of version `package`: its
  // build is not lower and its release prefix is the same. Malformed texts are not good.
  static bool ManifestFitsPackage(const std::string& manifest, const std::string& package);
  // The screen size scaled to the 900 × 1600 design, never enlarged.
  static engine::Vector2 ScaledSize(int width, int height);

 private:
  // False when the boot must stop here (a restart was requested).
  bool CheckVersion();
};

}  // namespace redoubt
