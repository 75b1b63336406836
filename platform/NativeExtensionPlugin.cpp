#include "platform/NativeExtensionPlugin.h"

namespace redoubt {

NativeValue NativeExtensionPlugin::GetValueNative(const std::string& name) {
  if (name == "sdk_value") return 1;
  if (name == "social_type") return 0;
  if (name == "sdk_name") return -1;
  return nullptr;
}

bool NativeExtensionPlugin::isFuncNative(const std::string&) { return false; }

NativeValue NativeExtensionPlugin::TryCallNative(const std::string& method, const NativeArgs& args) {
  if (method == "Login" || method == "Logout") {
    // Succeeds at once: there is no account system to ask. A Login error callback is never used.
    if (!args.empty() && args[0].isFunction()) args[0].functionValue()();
    return nullptr;
  }
  if (method == "Pay") return nullptr;
  return NativeExtension::TryCallNative(method, args);
}

}  // namespace redoubt
