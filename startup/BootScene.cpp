/*
 * Sets up the host's classes and registers the boot scene. RegisterBootScene creates no objects
 * itself: it hands the engine a function that makes them on each load.
 */
#include "startup/BootScene.h"

#include "engine/Camera.h"
#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "startup/Begin.h"
#include "startup/HostClasses.h"
#include "startup/HostSetup.h"

namespace redoubt {

void InstallGame() {
  InstallHost();
  InstallClassLists();
}

void RegisterBootScene(engine::Engine& engine, std::function<void()> onBuild) {
  // `onBuild` is moved into the stored function, so it lasts for later loads as well.
  engine.scenes().Register(0, "Scenes/Begin", [onBuild = std::move(onBuild)] {
    if (onBuild) onBuild();
    engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    engine::GameObject::Create("Begin")->AddComponent<Begin>();
  });
}

}  // namespace redoubt
