/*
 * Carries a string from any thread to the components of a named scene object. Send posts a task,
 * and the task calls Deliver, which finds the object and offers it the message.
 */
#include "platform/NativeMessages.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "startup/OrvelDispatcher.h"

namespace redoubt {

void NativeMessages::Send(std::string objectName, std::string method, std::string data) {
  // The closure owns the three strings, because Deliver takes only views and references and runs
  // after Send has returned.
  OrvelDispatcher::PostTask([objectName = std::move(objectName), method = std::move(method), data = std::move(data)] {
    Deliver(objectName, method, data);
  });
}

void NativeMessages::Deliver(std::string_view objectName, std::string_view method, const std::string& data) {
  engine::GameObject* target = engine::GameObject::Find(objectName);
  if (!target) {
    engine::Log::Warning("Native message " + std::string(method) + " to a missing object " + std::string(objectName));
    return;
  }
  // Copy first: a receiver may add or remove components while it handles the message.
  std::vector<engine::Weak<engine::Component>> components;
  for (const auto& c : target->components()) components.emplace_back(c.get());
  bool answered = false;
  for (auto& weak : components) {
    // The cast gives null both for a component that is no receiver and for a null weak pointer, so
    // either is passed over.
    auto* receiver = dynamic_cast<NativeMessageReceiver*>(weak.get());
    // The loop goes on after an answer, so several receivers may handle one message.
    if (receiver && receiver->ReceiveNativeMessage(method, data)) answered = true;
  }
  if (!answered)
    engine::Log::Warning("Native message " + std::string(method) + " has no receiver on " + std::string(objectName));
}

}  // namespace redoubt
