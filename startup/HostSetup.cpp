#include "startup/HostSetup.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "startup/OrvelDispatcher.h"
#include "startup/SingtonMng.h"
#include "startup/YieldHelper.h"

namespace redoubt {

void InstallHost() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  engine::ClassRegistry::Add<engine::Object, engine::GameObject, engine::Component, engine::Transform,
                             engine::RectTransform, SingtonMng, YieldHelper, OrvelDispatcher>();
  engine::Engine::AddStartupHook(&OrvelDispatcher::CheckInstance);
}

}  // namespace redoubt
