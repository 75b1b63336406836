// The engine's class list: its types as scripts, templates and tools see them. Every Lua server
// installs it first.
#pragma once

#include "engine/ClassList.h"

namespace bind {

const engine::ClassList& EngineClasses();

}  // namespace bind
