/*
 * Gives each object its instance id and carries out its destruction: mark it, null its weak
 * references, then announce the change if asked. With a current engine, Destroy only queues the
 * object; without one it acts at once.
 */
#include "engine/Object.h"

#include <atomic>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/StaticValue.h"
#include "engine/Transform.h"

namespace engine {
namespace {
std::atomic<int> nextInstanceId{1};
}

// Relaxed order suffices: the ids need to be distinct, not ordered against other memory.
Object::Object() : instanceId_(nextInstanceId.fetch_add(1, std::memory_order_relaxed)) {}
Object::Object(std::string name) : Object() { name_ = std::move(name); }
Object::~Object() { ReleaseWeakReferences(); }

detail::WeakAnchor* Object::Anchor() {
  if (!anchor_) anchor_ = new detail::WeakAnchor{this, 1};  // the object's own reference
  return anchor_;
}

void Object::ReleaseWeakReferences() {
  if (!anchor_) return;
  anchor_->target = nullptr;
  // Drops the object's own reference; the anchor stays, with a null target, while weak references
  // remain. Clearing the pointer lets the destructor call this again after DestroyNow without
  // effect.
  if (--anchor_->refs == 0) delete anchor_;
  anchor_ = nullptr;
}

void Object::DestroyNow() {
  destroyed_ = true;
  ReleaseWeakReferences();
  if (announceDestruction_) AnnounceStaticChange();
}

void Object::Destroy(Object* object) {
  if (!object || object->destroyed_ || object->destroyQueued_) return;
  if (Engine* engine = Engine::TryCurrent()) {
    object->destroyQueued_ = true;
    engine->QueueDestroy(object);
  } else {
    object->DestroyNow();
  }
}

void Object::DestroyImmediate(Object* object) {
  if (object && !object->destroyed_) object->DestroyNow();
}

void Object::DontDestroyOnLoad(Object* object) {
  GameObject* go = dynamic_cast<GameObject*>(object);
  if (!go) {
    // A component stands for its GameObject; objects of other kinds are ignored.
    if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
  }
  if (!go || go->IsDestroyed()) return;
  Transform* root = go->transform()->root();
  root->gameObject()->scene_ = SceneManager::kDontDestroyOnLoad;
  // Children share the root's scene.
  std::vector<Transform*> stack{root};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject()->scene_ = SceneManager::kDontDestroyOnLoad;
    for (Transform* child : t->children()) stack.push_back(child);
  }
}

}  // namespace engine
