// Keeps the game from restarting for ever: a restart for the same reason as the ones just before it
// is refused once kMaxInARow of them came in a row, each within kWindowSeconds of the last. The count
// lives in the data folder ("restart_guard.txt"), so it holds across restarts in one process and
// across processes; a restart for another reason, or one after a quiet spell, starts it again.
//
// Frame loop.
#pragma once

#include <string>

namespace redoubt {

struct RestartGuard {
  static constexpr int kMaxInARow = 3;
  static constexpr double kWindowSeconds = 60;

  // Whether a restart for `reason` may happen now; counts it if so. A refusal is reported.
  static bool Allow(const std::string& reason);
};

}  // namespace redoubt
