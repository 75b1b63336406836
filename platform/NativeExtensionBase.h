// The component behind the scripts' door to device functions (see NativeExtension): the action
// queue that brings Android callbacks onto the frame loop, the SDK start-up flag, and the answers
// that need no Android side.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "platform/ActionQueue.h"
#include "platform/NativeValue.h"

namespace redoubt {

class NativeExtensionBase : public engine::Component {
  REDOUBT_CLASS(NativeExtensionBase, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::IsFunc>("IsFunc");
    d.template method<&Self::TryCallNative>("TryCallNative");
    d.template method<&Self::GetValueNative>("GetValueNative");
    d.template method<&Self::isFuncNative>("isFuncNative");
    d.template method<&Self::GetMacByNetworkInterface>("GetMacByNetworkInterface");
    d.template method<&Self::InitSDKS>("InitSDKS");
  }

  // False until the first InitSDKS; never goes back (the object outlives restarts).
  bool isInitSDKs = false;
  // Drained every frame; shared so that Android threads holding it never outlive it.
  std::shared_ptr<ActionQueue> actionQueue = std::make_shared<ActionQueue>();

  // Always a boxed false.
  virtual NativeValue IsFunc(const std::string& funcName);
  // "GetMacByNetworkInterface" answers here; any other name is null without an error.
  virtual NativeValue TryCallNative(const std::string& method, const NativeArgs& args);
  virtual NativeValue GetValueNative(const std::string& name);
  virtual bool isFuncNative(const std::string& funcName);

  // Uppercase hexadecimal without separators, or "NULL" without an interface.
  std::string GetMacByNetworkInterface();
  // The first call runs the SDK start-up steps, which call `finish` once all are ready; later calls
  // call `finish` at once.
  void InitSDKS(std::function<void()> finish);
  // From any thread: `action` runs on the frame loop.
  void addCallbackFunc(std::function<void()> action);

  void Update() override;
};

}  // namespace redoubt
