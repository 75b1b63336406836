/*
 * Writes one sorting order to the renderers under an object, for Awake and scripts.
 */
#include "ui/layout/SetRendererQueue.h"

#include "engine/Renderer.h"

namespace redoubt {

void SetRendererQueue::SetOrder(engine::GameObject* o, int order) {
  if (!o) return;
  for (engine::Renderer* r : o->GetComponentsInChildren<engine::Renderer>(true)) r->sortingOrder = order;
}

}  // namespace redoubt
