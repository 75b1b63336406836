/*
 * Keeps the one installed Android side in a function-local static, and builds a desktop side on
 * first use.
 */
#include "platform/AndroidSide.h"

#include <utility>

#include "platform/DesktopAndroidSide.h"

namespace redoubt {
namespace {
std::shared_ptr<AndroidSide>& Installed() {
  static std::shared_ptr<AndroidSide> side;
  return side;
}
}  // namespace

AndroidSide& AndroidSide::Current() {
  auto& side = Installed();
  if (!side) side = std::make_shared<DesktopAndroidSide>(DesktopAndroidSide::Options{});
  return *side;
}

std::shared_ptr<AndroidSide> AndroidSide::Install(std::shared_ptr<AndroidSide> side) {
  // Installing null returns the old side and lets the next Current build a fresh desktop one.
  return std::exchange(Installed(), std::move(side));
}

std::string JavaMethodName(std::string_view className, std::string_view method) {
  return std::string(className) + "." + std::string(method);
}

}  // namespace redoubt
