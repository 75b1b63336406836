// The game's first scene and everything the host installs before it runs.
#pragma once

#include <functional>

#include "engine/Engine.h"

namespace redoubt {

// The class registries, the authored-asset classes, the start-up hooks and the Lua export lists.
// Safe to call more than once.
void InstallGame();

// Registers build index 0: a "Main Camera" with its camera, the UI event dispatcher and the object
// whose Begin component boots the game. Every restart loads it again; `onBuild` (if any) runs each
// time before the objects are made.
void RegisterBootScene(engine::Engine& engine, std::function<void()> onBuild = {});

}  // namespace redoubt
