/*
 * Builds game objects, switches them on and off, searches them and tears them down. Create hands a
 * new object to the engine and then calls RefreshActive, which carries the active state down the
 * tree and wakes components; Attach does that waking for a component added to an active object.
 * Callbacks such as Awake can destroy or switch off the object being processed, so these paths
 * hold Weak handles and test them again afterwards. DestroyNow marks a whole subtree, then
 * notifies it, then frees it from the bottom up.
 */
#include "engine/GameObject.h"

#include <stdexcept>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"

namespace engine {

Component* detail::AddComponentTo(GameObject& go, Component* (*make)()) {
  return go.Attach(std::unique_ptr<Component>(make()));
}

GameObject::GameObject(std::string name, bool rect) : Object(std::move(name)) {
  std::unique_ptr<Transform> t = rect ? std::make_unique<RectTransform>() : std::make_unique<Transform>();
  // components_ owns the transform as its first entry; this plain pointer is taken before the move
  // empties t. The transform does not pass through Attach, so its back pointers are set here.
  transform_ = t.get();
  transform_->gameObject_ = this;
  transform_->transform_ = transform_;
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, bool rect) {
  Engine* engine = Engine::TryCurrent();
  if (!engine) throw std::logic_error("GameObject::Create needs a running engine");
  auto* go = new GameObject(std::move(name), rect);
  go->scene_ = engine->scenes().activeScene();
  engine->Register(std::unique_ptr<GameObject>(go));
  // activeInHierarchy_ starts false, so this first refresh turns the new root on and wakes its
  // transform. It runs last, once the scene is set and the engine owns the object.
  go->RefreshActive();
  return go;
}

GameObject* GameObject::Create(std::string name, const ClassInfo* cls) {
  bool rect = cls == &RectTransform::StaticClass();
  GameObject* go = Create(std::move(name), rect);
  if (cls && !rect) go->AddComponent(*cls);
  return go;
}

GameObject* GameObject::Find(std::string_view name) {
  Engine* engine = Engine::TryCurrent();
  if (!engine) return nullptr;
  // For "a/b/c", an active root named "a" is sought and its transform is asked for "b/c"; if that
  // gives no active object, the loop tries the next root.
  auto slash = name.find('/');
  for (GameObject* go : engine->AllObjects()) {
    if (!go->activeInHierarchy_ || go->IsDestroyed()) continue;
    if (slash == std::string_view::npos) {
      if (go->name() == name) return go;
    } else if (!go->transform_->parent() && go->name() == name.substr(0, slash)) {
      if (Transform* t = go->transform_->Find(name.substr(slash + 1)); t && t->gameObject()->activeInHierarchy_)
        return t->gameObject();
    }
  }
  return nullptr;
}

RectTransform* GameObject::rectTransform() const { return dynamic_cast<RectTransform*>(transform_); }

void GameObject::SetActive(bool active) {
  if (active == activeSelf_ || IsDestroyed()) return;
  activeSelf_ = active;
  if (rectTransform()) RectTransform::NoteChange();
  RefreshActive();
}

void GameObject::RefreshActive() {
  if (IsDestroyed()) return;
  Transform* parent = transform_->parent();
  bool now = activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
  // Children depend on this object only through this flag, so the walk can stop when it stays the
  // same. Under an inactive parent, SetActive(true) changes just activeSelf_.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  Weak<GameObject> self(this);
  // Index loops: a notification may add components.
  for (size_t i = 0; i < components_.size() && self && activeInHierarchy_ == now; ++i) {
    Component* c = components_[i].get();
    if (now) {
      if (!c->awoken_) {
        // Set before the call, so a refresh started from inside Awake does not wake the component
        // twice.
        c->awoken_ = true;
        c->Awake();
        if (!self || !activeInHierarchy_) return;
      }
      if (c->enabled_ && !c->running_ && !c->IsDestroyed()) c->Activate();
    } else if (c->running_) {
      c->Deactivate();
    }
  }
  if (!self || activeInHierarchy_ != now) return;
  // Callbacks in one child may destroy or move its siblings, so the walk uses a weak copy of the
  // list.
  std::vector<Weak<GameObject>> kids;
  for (Transform* child : transform_->children()) kids.emplace_back(child->gameObject());
  for (auto& kid : kids)
    if (GameObject* k = kid.get()) k->RefreshActive();
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->gameObject_ = this;
  ++componentChanges_;
  c->transform_ = transform_;
  // Listed before Awake runs, so GetComponent can already find it from there. On an inactive
  // object, waking waits for RefreshActive.
  components_.push_back(std::move(component));
  if (activeInHierarchy_) {
    Weak<Component> alive(c);
    c->awoken_ = true;
    c->Awake();
    // alive comes first because Awake may have freed the component. running_ prevents a second
    // Activate if Awake already led to one.
    if (alive && c->enabled_ && !c->running_ && activeInHierarchy_) c->Activate();
    if (!alive) return nullptr;
  }
  return c;
}

Component* GameObject::AddComponent(const ClassInfo& cls) {
  if (IsDestroyed()) return nullptr;
  if (cls.IsA(Transform::StaticClass())) {
    // The transform is fixed at construction, so a plain one cannot be exchanged here. Other
    // requests for a transform class return the existing one.
    if (&cls == &RectTransform::StaticClass() && !rectTransform()) {
      Log::Error("A RectTransform must be chosen when the object is created", name());
      return nullptr;
    }
    return transform_;
  }
  if (!cls.addComponent) {
    Log::Error("Cannot add a component of class " + std::string(cls.name), name());
    return nullptr;
  }
  return cls.addComponent(*this);
}

GameObject* GameObject::ParentObject() const {
  Transform* parent = transform_ ? transform_->parent() : nullptr;
  return parent ? parent->gameObject() : nullptr;
}

Component* GameObject::GetComponent(const ClassInfo& cls) const {
  for (auto& c : components_)
    if (!c->IsDestroyed() && c->GetClass().IsA(cls)) return c.get();
  return nullptr;
}

std::vector<Component*> GameObject::GetComponents(const ClassInfo& cls) const {
  std::vector<Component*> out;
  for (auto& c : components_)
    if (!c->IsDestroyed() && c->GetClass().IsA(cls)) out.push_back(c.get());
  return out;
}

Component* GameObject::GetComponentInChildren(const ClassInfo& cls, bool includeInactive) const {
  // An inactive object hides its whole subtree, since nothing below it can be active in the
  // hierarchy.
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (Component* c = GetComponent(cls)) return c;
  for (Transform* child : transform_->children())
    if (Component* c = child->gameObject()->GetComponentInChildren(cls, includeInactive)) return c;
  return nullptr;
}

std::vector<Component*> GameObject::GetComponentsInChildren(const ClassInfo& cls, bool includeInactive) const {
  std::vector<Component*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (Component* c : GetComponents(cls)) out.push_back(c);
  for (Transform* child : transform_->children())
    for (Component* c : child->gameObject()->GetComponentsInChildren(cls, includeInactive)) out.push_back(c);
  return out;
}

void GameObject::DestroyComponent(Component* component) {
  Weak<Component> alive(component);
  if (component->running_) component->Deactivate();
  if (!alive) return;
  if (component->awoken_) component->OnDestroy();
  if (!alive) return;
  // The qualified call runs the base version without virtual dispatch. The engine must forget the
  // component before erase_if frees it.
  component->Object::DestroyNow();
  if (Engine* engine = Engine::TryCurrent()) engine->ForgetComponent(component);
  ++componentChanges_;
  std::erase_if(components_, [component](const auto& c) { return c.get() == component; });
}

void GameObject::DestroyNow() {
  if (IsDestroyed()) return;
  // The whole subtree, parents before children.
  std::vector<GameObject*> subtree;
  // Children are pushed in reverse so that they pop in order: for children A and B, all of A's
  // subtree is listed before B.
  std::vector<GameObject*> stack{this};
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    if (go->IsDestroyed()) continue;
    subtree.push_back(go);
    auto& kids = go->transform_->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
  }
  for (GameObject* go : subtree) go->Object::DestroyNow();  // no longer found, no new components
  ++componentChanges_;
  // Everything is deactivated before the first OnDestroy, so those callbacks see the whole subtree
  // switched off.
  for (GameObject* go : subtree) {
    go->activeInHierarchy_ = false;
    for (size_t i = 0; i < go->components_.size(); ++i)
      if (go->components_[i]->running_) go->components_[i]->Deactivate();
  }
  for (GameObject* go : subtree)
    for (size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      if (c->awoken_ && !c->IsDestroyed()) c->OnDestroy();
    }
  transform_->Unlink();
  Engine* engine = Engine::TryCurrent();
  // Reverse order frees children before parents, and this object last, so no member may be touched
  // after the loop.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    GameObject* go = *it;
    for (auto& c : go->components_) {
      c->Object::DestroyNow();
      if (engine) engine->ForgetComponent(c.get());
    }
    // These children are already deleted; the list is emptied so the transform does not keep
    // pointers to them.
    go->transform_->children_.clear();
    if (engine) engine->Unregister(go);  // deletes it
  }
}

}  // namespace engine
