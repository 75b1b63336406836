// The root of everything the engine manages: an instance id, a name and weak references.
//
// Lifetime rules:
// - GameObjects and their components are owned by the engine; Destroy() takes effect at the end of
//   the frame, DestroyImmediate() at once. Nothing else deletes them.
// - Other objects (assets) are owned by whoever holds their shared pointer; Destroy() marks them
//   destroyed so that weak references read null, and the memory goes with the last owner.
// - Weak<T> is how C++ holders and Lua keep hold of an object: it reads null once the object is
//   destroyed and never dangles. Weak references are frame-loop only (their count is not atomic).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ClassDecl.h"

namespace engine {

class Object;
class GameObject;
class ObjectTemplate;
class Transform;

// Object.Instantiate for scripts; defined with ObjectTemplate (engine/ObjectTemplate.h, which gives
// the parent's default).
GameObject* Instantiate(const ObjectTemplate& original, Transform* parent);
GameObject* Instantiate(const GameObject& original, Transform* parent);

namespace detail {
// Shared between an object and its weak references; outlives the object while referenced.
struct WeakAnchor {
  Object* target;
  uint32_t refs;
};
}  // namespace detail

class Object {
 public:
  using Self = Object;
  using Super = void;
  static constexpr std::string_view kClassName = "Object";
  static constexpr bool kScriptVisible = true;
  static const ClassInfo& StaticClass() { return ClassOf<Object>(); }
  virtual const ClassInfo& GetClass() const { return StaticClass(); }

  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::name, &Self::SetName>("name");
    d.template method<&Self::GetInstanceID>("GetInstanceID");
    d.template function<&Self::Destroy>("Destroy");
    d.template function<&Self::DestroyImmediate>("DestroyImmediate");
    d.template function<&Self::DontDestroyOnLoad>("DontDestroyOnLoad");
    d.template overloads<&Self::InstantiateAsRoot<ObjectTemplate>, &Self::InstantiateAsRoot<GameObject>,
                         static_cast<GameObject* (*)(const ObjectTemplate&, Transform*)>(&Instantiate),
                         static_cast<GameObject* (*)(const GameObject&, Transform*)>(&Instantiate)>("Instantiate");
  }

  Object();
  explicit Object(std::string name);
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  int GetInstanceID() const { return instanceId_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Destroys at the end of the current frame (a GameObject with its children and components).
  static void Destroy(Object* object);
  static void DestroyImmediate(Object* object);
  // Keeps the root object of `object` alive across scene loads.
  static void DontDestroyOnLoad(Object* object);
  // Object.Instantiate(original) from scripts: a template or a live object copied as a root.
  template <class T>
  static GameObject* InstantiateAsRoot(const T& original) { return Instantiate(original, nullptr); }

  bool IsDestroyed() const { return destroyed_; }
  // Announces this object's destruction as a static change (engine/StaticValue.h): set when scripts
  // keep the object as a plain field, which must not outlive it.
  void AnnounceDestruction() { announceDestruction_ = true; }

 protected:
  // Called once by Destroy/DestroyImmediate; GameObject and Component run their lifecycle here.
  virtual void DestroyNow();
  // Severs every weak reference; called when the object is gone for scripts and holders.
  void ReleaseWeakReferences();

 private:
  template <class T> friend class Weak;
  friend class Engine;
  friend class GameObject;
  detail::WeakAnchor* Anchor();

  int instanceId_;
  std::string name_;
  detail::WeakAnchor* anchor_ = nullptr;
  bool destroyed_ = false;
  bool destroyQueued_ = false;
  bool announceDestruction_ = false;
};

}  // namespace engine
