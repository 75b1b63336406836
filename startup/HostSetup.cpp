/*
 * Installs the engine's class list, then the start-up services' list, and registers the
 * dispatcher's instance check as a start-up hook.
 */
#include "startup/HostSetup.h"

#include "bind/EngineClasses.h"
#include "engine/Engine.h"
#include "startup/HostClasses.h"
#include "startup/OrvelDispatcher.h"

namespace redoubt {

void InstallHost() {
  engine::ClassLists::Install(bind::EngineClasses());
  engine::ClassLists::Install(StartupServiceClasses());
  engine::Engine::AddStartupHook(&OrvelDispatcher::CheckInstance);
}

}  // namespace redoubt
