/*
 * Supplies fallback answers for native calls, which derived classes override, and passes work from
 * other threads to the frame loop. addCallbackFunc queues an action and Update runs it on the next
 * drain, so nothing queued runs until the component is updated.
 */
#include "platform/NativeExtensionBase.h"

#include "platform/NetworkInterfaces.h"
#include "platform/TovrimaSDKAutoInit.h"

namespace redoubt {

NativeValue NativeExtensionBase::IsFunc(const std::string&) { return false; }

NativeValue NativeExtensionBase::TryCallNative(const std::string& method, const NativeArgs&) {
  if (method == "GetMacByNetworkInterface") return GetMacByNetworkInterface();
  return nullptr;
}

NativeValue NativeExtensionBase::GetValueNative(const std::string&) { return nullptr; }

bool NativeExtensionBase::isFuncNative(const std::string&) { return false; }

std::string NativeExtensionBase::GetMacByNetworkInterface() { return HardwareAddressText(FirstHardwareAddress()); }

void NativeExtensionBase::InitSDKS(std::function<void()> finish) {
  if (isInitSDKs) {
    if (finish) finish();
    return;
  }
  // Set before Init, so a nested InitSDKS call made while the steps run cannot start them a second
  // time.
  isInitSDKs = true;
  TovrimaSDKAutoInit::Init(std::move(finish));
}

void NativeExtensionBase::addCallbackFunc(std::function<void()> action) { actionQueue->Push(std::move(action)); }

void NativeExtensionBase::Update() { actionQueue->Drain(); }

}  // namespace redoubt
