// Every folder's class list (engine/ClassList.h): the classes of that folder, named once, each list
// defined in its folder's *Classes.cpp. InstallClassLists installs them all.
#pragma once

#include "engine/ClassList.h"

namespace redoubt {

const engine::ClassList& StartupServiceClasses();  // the services every subsystem stands on
const engine::ClassList& StartupClasses();         // the Lua host, the toolbox and the boot
const engine::ClassList& ResourcesClasses();
const engine::ClassList& NetClasses();
const engine::ClassList& PlatformClasses();
const engine::ClassList& UiTextClasses();
const engine::ClassList& UiWidgetsClasses();
const engine::ClassList& UiLayoutClasses();
const engine::ClassList& AnimationClasses();
const engine::ClassList& MapClasses();
const engine::ClassList& AudioClasses();

// Installs the engine's list and every folder's, in dependency order. Idempotent.
void InstallClassLists();

}  // namespace redoubt
