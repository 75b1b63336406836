#include "engine/Input.h"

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
