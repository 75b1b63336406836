// Steps every running tween of one engine in one pass per frame (an update hook), instead of one
// virtual Update per tween: the list is dense and the steady step is inlined, in runs that the
// processor overlaps (see Step). A tween's TweenPlayIntervarl runs inside a run, so it must not
// run scripts; callbacks run only where a tween steps alone.
//
// A tween hands itself over at its first engine Update and stays listed until destroyed; each frame
// the pass skips the listed tweens the engine would not update (disabled, inactive). Tweens run in
// the order they were handed over, after the components' Updates of the frame; a tween handed over
// or re-enabled during the pass runs from the next frame on.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {
struct TimeState;
}

namespace redoubt {

class TTweenAnimation;

class TweenRunner {
 public:
  TweenRunner();  // registers the pass with the current engine
  TweenRunner(const TweenRunner&) = delete;
  TweenRunner& operator=(const TweenRunner&) = delete;

  // The current engine's runner.
  static TweenRunner& Current();

  void Add(TTweenAnimation* tween);
  void Remove(TTweenAnimation* tween);

 private:
  void Step();
  void Compact();

  const engine::TimeState& time_;
  std::vector<TTweenAnimation*> tweens_;  // null where a tween was removed since the last pass
  size_t removed_ = 0;
};

}  // namespace redoubt
