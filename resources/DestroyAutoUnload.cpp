/*
 * The asset's name is read from the first child at the moment of destruction, so a holder that is
 * empty by then releases nothing.
 */
#include "resources/DestroyAutoUnload.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "resources/Loader.h"

namespace redoubt {

void DestroyAutoUnload::OnDestroy() {
  if (!engine::Application::isPlaying()) return;
  engine::Transform* holder = transform();
  if (!holder || holder->childCount() == 0) return;
  if (engine::Transform* first = holder->GetChild(0)) Loader::UnLoadAssetWithName(first->gameObject()->name());
}

}  // namespace redoubt
