#include "engine/Input.h"

#include <algorithm>

#include "engine/Engine.h"

namespace engine {

void Input::BeginFrame() {
  pressed_.clear();
  released_.clear();
  for (const Event& e : pending_) {
    if (e.down) {
      if (held_.insert(e.key).second) pressed_.insert(e.key);
    } else if (held_.erase(e.key)) {
      released_.insert(e.key);
    }
  }
  pending_.clear();

  // Lifted fingers are gone a frame after they were reported; the others stand still unless moved.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& t : touches_) t.phase = TouchPhase::Stationary;
  for (const Touch& e : pendingTouches_) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.fingerId; });
    if (it == touches_.end()) touches_.push_back(e);
    else if (it->phase == TouchPhase::Began && e.phase == TouchPhase::Moved) it->position = e.position;  // began this frame
    else *it = e;
  }
  pendingTouches_.clear();
}

bool Input::KeyDown(KeyCode key) {
  Engine* engine = Engine::TryCurrent();
  return engine && engine->input().GetKeyDown(key);
}

bool Input::Key(KeyCode key) {
  Engine* engine = Engine::TryCurrent();
  return engine && engine->input().GetKey(key);
}

}  // namespace engine
