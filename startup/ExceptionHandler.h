// Reports of broken resources and invariants. Each writes one line at its fixed level and returns;
// none throws, stops the game or shows anything to the player.
#pragma once

#include <string_view>

namespace redoubt {

struct ExceptionHandler {
  // A resource without which the game cannot go on (error).
  static void HandleWorseException(std::string_view info);
  // A failure the game survives (error).
  static void HandleNormalException(std::string_view info);
  // A broken invariant (error).
  static void HandleImpossible(std::string_view info);
  // A warning (information level).
  static void HandleWarn(std::string_view info);
};

}  // namespace redoubt
