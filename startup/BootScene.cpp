#include "startup/BootScene.h"

#include "engine/AuthoredValues.h"
#include "engine/Camera.h"
#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "map/MapClasses.h"
#include "platform/PlatformClasses.h"
#include "platform/TovrimaUserCenter.h"
#include "resources/ContentTools.h"
#include "startup/Begin.h"
#include "startup/HostSetup.h"
#include "startup/SLuaEntry.h"
#include "startup/ShowVersionText.h"

namespace redoubt {

void InstallGame() {
  InstallHost();
  RegisterResourceClasses();
  RegisterPlatformClasses();
  RegisterMapClasses();
  engine::AuthoredClasses::Add<TovrimaUserCenter>();
  engine::ClassRegistry::Add<Begin, ShowVersionText, SLuaEntry, engine::Camera, engine::EventSystem>();
  InstallLuaExports();
}

void RegisterBootScene(engine::Engine& engine, std::function<void()> onBuild) {
  engine.scenes().Register(0, "Scenes/Begin", [onBuild = std::move(onBuild)] {
    if (onBuild) onBuild();
    engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    engine::GameObject::Create("Begin")->AddComponent<Begin>();
  });
}

}  // namespace redoubt
