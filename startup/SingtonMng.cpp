/*
 * Holds the state behind the service registries and runs the destroy listeners. The registries
 * belong to the current engine, while the listener list is shared by the process and so outlasts a
 * restart. Destroying the root object leads to OnDestroy, which calls the listeners first and then
 * empties the scene registry, so a listener can still look services up.
 */
#include "startup/SingtonMng.h"

#include <atomic>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Transform.h"

namespace redoubt {
namespace {

struct Listener {
  int token;
  std::function<void()> call;
};
using ListenerList = std::vector<Listener>;

// A published list is never changed; adding and removing each swap in an altered copy.
std::atomic<std::shared_ptr<const ListenerList>>& Listeners() {
  static std::atomic<std::shared_ptr<const ListenerList>> listeners{std::make_shared<const ListenerList>()};
  return listeners;
}
std::atomic<int> nextToken{1};

// Registries belong to one engine instance; a new engine (a new process, in effect) starts empty.
struct Registries {
  std::unordered_map<std::type_index, engine::Weak<engine::Component>> scene, persistent;
};
Registries& Current() { return engine::PerEngine<Registries>(); }

}  // namespace

SingtonMng::Registry& SingtonMng::Scene() { return Current().scene; }
SingtonMng::Registry& SingtonMng::Persistent() { return Current().persistent; }

// Creates the root if needed. Lookup does not give SingtonMng itself a parent, or it would call
// back here without end.
engine::GameObject* SingtonMng::RootObject() { return GetMono<SingtonMng>()->gameObject(); }

void SingtonMng::Destroy() { engine::Object::Destroy(RootObject()); }

int SingtonMng::AddOnSingtonMngDestroy(std::function<void()> listener) {
  int token = nextToken.fetch_add(1);
  auto& list = Listeners();
  auto current = list.load();
  for (;;) {
    auto next = std::make_shared<ListenerList>(*current);
    // The listener is copied, not moved, because a failed exchange repeats the loop and needs it
    // again.
    next->push_back({token, listener});
    // On failure current is reloaded with the list another thread put in, so its change is kept.
    if (list.compare_exchange_weak(current, std::shared_ptr<const ListenerList>(std::move(next)))) return token;
  }
}

void SingtonMng::RemoveOnSingtonMngDestroy(int token) {
  auto& list = Listeners();
  auto current = list.load();
  for (;;) {
    auto next = std::make_shared<ListenerList>(*current);
    // An unknown token removes nothing.
    std::erase_if(*next, [token](const Listener& l) { return l.token == token; });
    if (list.compare_exchange_weak(current, std::shared_ptr<const ListenerList>(std::move(next)))) return;
  }
}

void SingtonMng::SingtonInit() { engine::Object::DontDestroyOnLoad(gameObject()); }

void SingtonMng::OnDestroy() {
  // The loop works on this snapshot, so listeners may add or remove others while it runs; such
  // changes do not affect this round.
  auto listeners = Listeners().load();
  for (const Listener& l : *listeners) l.call();
  // Only the registry this root belongs to; services of another engine are not ours to forget.
  if (engine::Engine::TryCurrent()) Scene().clear();
  engine::AnnounceStaticChange();
}

}  // namespace redoubt
