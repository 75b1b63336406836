// The two service registries of the host.
//
// Scene registry (GetMono): services live on child objects of the "SingtonMng" root object and are
// destroyed with it — a restart destroys that root and so every scene service at once.
// Persistent registry (GetMonoDontDestroy): services live on root objects of their own that survive
// scene loads, for the whole process.
//
// A service is a Component that implements ISington and names itself with REDOUBT_CLASS; its object
// is named by that class name. Code never constructs a service; each offers a static `instance`
// that calls the registry for its own type.
//
// Threading: the registries belong to the frame loop. OnSingtonMngDestroy listeners may be added and
// removed from any thread (the list is swapped atomically); they run on the frame loop.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Weak.h"
#include "startup/ISington.h"

namespace redoubt {

class SingtonMng : public engine::Component, public ISington {
  REDOUBT_HOST_CLASS(SingtonMng, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}

  template <class T>
  static T* GetMono() {
    return Lookup<T>(Scene(), false);
  }
  template <class T>
  static T* GetMonoDontDestroy() {
    return Lookup<T>(Persistent(), true);
  }
  // Registers an existing service; a type already present is an error and replaces nothing.
  template <class T>
  static T* PushMono(T* service) {
    auto& map = Scene();
    if (map.count(typeid(T))) throw std::invalid_argument("SingtonMng: " + std::string(T::kClassName) + " is already registered");
    map.emplace(typeid(T), engine::Weak<engine::Component>(service));
    engine::AnnounceStaticChange();  // scripts may keep a service's `instance` as a field
    return service;
  }
  template <class T>
  static bool Contains() {
    return Scene().count(typeid(T)) > 0;
  }
  // Destroys the registry's root object at the end of the frame (creating it first if needed).
  static void Destroy();

  // Listeners told when the SingtonMng object is destroyed. Returns a token for removal.
  static int AddOnSingtonMngDestroy(std::function<void()> listener);
  static void RemoveOnSingtonMngDestroy(int token);

  void SingtonInit() override;
  void OnDestroy() override;

 private:
  using Registry = std::unordered_map<std::type_index, engine::Weak<engine::Component>>;
  static Registry& Scene();
  static Registry& Persistent();
  static engine::GameObject* RootObject();

  template <class T>
  static T* Lookup(Registry& map, bool persistent) {
    static_assert(std::is_base_of_v<engine::Component, T> && std::is_base_of_v<ISington, T>,
                  "a service is a Component that implements ISington");
    if (auto it = map.find(typeid(T)); it != map.end()) return static_cast<T*>(it->second.get());
    auto* go = engine::GameObject::Create(std::string(T::kClassName));
    if (persistent) engine::Object::DontDestroyOnLoad(go);
    else if constexpr (!std::is_same_v<T, SingtonMng>) go->transform()->SetParent(RootObject()->transform(), false);
    T* service = go->AddComponent<T>();
    map[typeid(T)] = engine::Weak<engine::Component>(service);
    engine::AnnounceStaticChange();
    if (service) static_cast<ISington*>(service)->SingtonInit();
    return service;
  }
};

}  // namespace redoubt
