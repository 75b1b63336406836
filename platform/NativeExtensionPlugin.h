// The concrete NativeExtension that `NativeExtension::instance` creates: the answers a build without
// a login or payment SDK gives.
#pragma once

#include "platform/NativeExtension.h"

namespace redoubt {

class NativeExtensionPlugin : public NativeExtension {
  REDOUBT_HOST_CLASS(NativeExtensionPlugin, NativeExtension)
 public:
  template <class D>
  static void Declare(D&) {}

  // "sdk_value" 1, "social_type" 0, "sdk_name" −1, anything else null.
  NativeValue GetValueNative(const std::string& name) override;
  bool isFuncNative(const std::string& funcName) override;
  // "Login" and "Logout" call their first argument (a script function) at once; "Pay" does nothing.
  NativeValue TryCallNative(const std::string& method, const NativeArgs& args) override;
};

}  // namespace redoubt
