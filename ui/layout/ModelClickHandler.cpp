/*
 * Update runs its cheap checks first, then the UI raycast, then the physics raycast, and calls
 * onClick only when all of them pass.
 */
#include "ui/layout/ModelClickHandler.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/input/Collider.h"
#include "engine/input/GraphicRaycast.h"

namespace redoubt {

void ModelClickHandler::Awake() { camera_ = gameObject()->GetComponent<engine::Camera>(); }

void ModelClickHandler::Update() {
  engine::Input& in = engine::Engine::Current().input();
  engine::Camera* cam = camera_.get();
  if (!cam || !onClick_ || !in.GetMouseButtonDown(0)) return;
  engine::Vector2 at = in.mousePosition();
  engine::GraphicRaycast::Raycast(at, ui_);
  // Any graphic under the pointer blocks the click, even one that handles no input.
  if (!ui_.empty()) return;
  auto hit = engine::Physics::Raycast(cam->ScreenPointToRay(at), 1000);
  if (!hit) return;
  const auto& touches = in.touches();
  // An empty touch list means a real mouse, which needs no further test.
  bool fair = touches.empty() ||
              (touches.size() == 1 && touches[0].phase == engine::TouchPhase::Began && touches[0].tapCount == 1);
  if (fair) onClick_(hit->collider->gameObject());
}

}  // namespace redoubt
