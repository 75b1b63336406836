// A named object in a scene: active flag, layer, one Transform (or RectTransform) and components in
// the order they were added. Owned by the engine; create with GameObject::Create.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {

class Transform;
class RectTransform;
struct SceneId;

class GameObject : public Object {
  REDOUBT_CLASS(GameObject, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::transform, nullptr>("transform");
    d.template property<&Self::activeSelf, nullptr>("activeSelf");
    d.template property<&Self::activeInHierarchy, nullptr>("activeInHierarchy");
    d.template property<&Self::layer, &Self::SetLayer>("layer");
    d.template method<&Self::SetActive>("SetActive");
    d.template function<&Self::Find>("Find");
    d.template constructor<std::string>();
    d.template constructor<std::string, const ClassInfo*>();
    d.template method<static_cast<Component* (GameObject::*)(const ClassInfo&)>(&Self::AddComponent)>("AddComponent");
    d.template method<static_cast<Component* (GameObject::*)(const ClassInfo&) const>(&Self::GetComponent)>("GetComponent");
    d.template method<static_cast<std::vector<Component*> (GameObject::*)(const ClassInfo&) const>(&Self::GetComponents)>(
        "GetComponents");
    d.template method<static_cast<Component* (GameObject::*)(const ClassInfo&, bool) const>(
        &Self::GetComponentInChildren)>("GetComponentInChildren");
  }

  // A new active root object in the active scene. `rect` gives it a RectTransform.
  static GameObject* Create(std::string name, bool rect = false);
  // A new object with a component of `cls` (RectTransform: the object's transform is one).
  static GameObject* Create(std::string name, const ClassInfo* cls);
  // The first object active in the hierarchy with this name; a path "a/b" walks children from a root.
  static GameObject* Find(std::string_view name);

  ~GameObject() override;

  Transform* transform() const { return transform_; }
  RectTransform* rectTransform() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  int sceneHandle() const { return scene_; }

  template <class T>
  T* AddComponent() {
    return static_cast<T*>(AddComponent(ClassOf<T>()));
  }
  Component* AddComponent(const ClassInfo& cls);

  // First component of (or derived from) the class, including disabled ones.
  template <class T>
  T* GetComponent() const {
    return static_cast<T*>(GetComponent(ClassOf<T>()));
  }
  Component* GetComponent(const ClassInfo& cls) const;
  std::vector<Component*> GetComponents(const ClassInfo& cls) const;
  // Searches this object and its descendants (depth first); inactive ones only if asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return static_cast<T*>(GetComponentInChildren(ClassOf<T>(), includeInactive));
  }
  Component* GetComponentInChildren(const ClassInfo& cls, bool includeInactive) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : GetComponentsInChildren(ClassOf<T>(), includeInactive)) out.push_back(static_cast<T*>(c));
    return out;
  }
  std::vector<Component*> GetComponentsInChildren(const ClassInfo& cls, bool includeInactive) const;

  // Components by what they implement: I is any base of a component, declared class or not (an
  // interface such as a pointer handler or a greyable graphic). In the order the components were added.
  template <class I>
  I* GetInterface() const {
    for (const auto& c : components_)
      if (I* i = dynamic_cast<I*>(c.get())) return i;
    return nullptr;
  }
  template <class I>
  std::vector<I*> GetInterfaces() const {
    std::vector<I*> out;
    for (const auto& c : components_)
      if (I* i = dynamic_cast<I*>(c.get())) out.push_back(i);
    return out;
  }
  // The first implementer on this object, else on the nearest ancestor that has one; objects inactive
  // in the hierarchy are passed over unless asked for.
  template <class I>
  I* GetInterfaceInParent(bool includeInactive = false) const {
    for (const GameObject* go = this; go; go = go->ParentObject())
      if (includeInactive || go->activeInHierarchy())
        if (I* i = go->GetInterface<I>()) return i;
    return nullptr;
  }
  GameObject* ParentObject() const;  // the object of the transform's parent, or null for a root

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Counts every component added or removed, process-wide (caches of what objects carry compare
  // it instead of watching each object).
  static uint64_t componentChangeCount() { return componentChanges_; }

 protected:
  void DestroyNow() override;

 private:
  friend class Engine;
  friend class Object;
  friend class Transform;
  friend class Component;
  friend Component* detail::AddComponentTo(GameObject&, Component* (*)());
  GameObject(std::string name, bool rect);

  Component* Attach(std::unique_ptr<Component> component);
  // Recomputes activeInHierarchy for this subtree and runs the activation notifications.
  void RefreshActive();
  void DestroyComponent(Component* component);

  static inline uint64_t componentChanges_ = 0;
  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  int scene_ = 0;
  int layer_ = 0;
  int registrySlot_ = -1;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
};

}  // namespace engine
