// The platform bridge's classes.
#include "platform/PlatformClasses.h"

#include <cmath>
#include <variant>

#include "bind/Callback.h"
#include "bind/ClassList.h"
#include "bind/EngineClasses.h"
#include "platform/AndroidDevTools.h"
#include "platform/CameraShot.h"
#include "platform/LoginResultData.h"
#include "platform/MediaPlayerLuaInterface.h"
#include "platform/NativeExtension.h"
#include "platform/NativeExtensionBase.h"
#include "platform/NativeExtensionPlugin.h"
#include "platform/TovrimaSDK.h"
#include "platform/TovrimaSDK_Adjust.h"
#include "platform/TovrimaSDK_AppLovinMAX.h"
#include "platform/TovrimaSDK_Bugly.h"
#include "platform/TovrimaSDK_Facebook.h"
#include "platform/TovrimaSDK_GooglePlay.h"
#include "platform/TovrimaSDK_RuzLogin.h"
#include "platform/SignInWithApple.h"
#include "platform/TovrimaSDK_SignInWithApple.h"
#include "platform/TovrimaSDK_LocalNotification.h"
#include "platform/VibrationController.h"
#include "platform/TovrimaSDKAutoInitSteps.h"
#include "platform/TovrimaSDKUI.h"
#include "platform/TovrimaUserCenter.h"
#include "platform/ZXingQRCodeTool.h"
#include "startup/HostClasses.h"

namespace bind {

// The loosely typed values of native calls: nil, booleans, numbers (integral ones as integers),
// texts and functions.
template <>
struct Value<redoubt::NativeValue> {
  using Function = redoubt::NativeValue::Function;
  // Checks the type without converting. LUA_TNONE is accepted too, so a script may leave out
  // trailing arguments, which Get then reads as null.
  static bool Is(lua_State* L, int i) {
    switch (lua_type(L, i)) {
      case LUA_TNONE: case LUA_TNIL: case LUA_TBOOLEAN: case LUA_TNUMBER: case LUA_TSTRING: case LUA_TFUNCTION: return true;
      default: return false;
    }
  }
  // Switches on the actual Lua type, so the string "12" stays text and does not become a number.
  static redoubt::NativeValue Get(lua_State* L, int i) {
    switch (lua_type(L, i)) {
      // The comparison yields a bool. The plain int from lua_toboolean would pick the int
      // constructor, and the value would then no longer count as a boolean.
      case LUA_TBOOLEAN: return lua_toboolean(L, i) != 0;
      case LUA_TNUMBER: {
        double v = lua_tonumber(L, i);
        // Whole numbers within the int range become int: 3.0 gives int 3, while 0.5 and 3000000000
        // stay real. The range is tested before the cast because converting a double that does not
        // fit is undefined. NaN fails the first test and infinity the range test, so both stay
        // real.
        if (v == std::floor(v) && v >= -2147483648.0 && v <= 2147483647.0) return static_cast<int>(v);
        return v;
      }
      case LUA_TSTRING: return Value<std::string>::Get(L, i);
      case LUA_TFUNCTION: return Value<Function>::Get(L, i);
      // Nil and a missing argument end here as null, as does a type that Is refuses.
      default: return {};
    }
  }
  // The reverse of Get, choosing the push at compile time for each alternative. Int and double
  // both become a Lua number, so a script cannot tell them apart. Text is pushed with its length,
  // which keeps embedded zero bytes.
  static void Push(lua_State* L, const redoubt::NativeValue& v) {
    std::visit(
        [L](const auto& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, std::monostate>) lua_pushnil(L);
          else if constexpr (std::is_same_v<X, bool>) lua_pushboolean(L, x ? 1 : 0);
          else if constexpr (std::is_same_v<X, int> || std::is_same_v<X, double>) lua_pushnumber(L, static_cast<lua_Number>(x));
          else if constexpr (std::is_same_v<X, std::string>) lua_pushlstring(L, x.data(), x.size());
          else Value<Function>::Push(L, x);
        },
        v.storage());
  }
  static const char* Expected() { return "nil, boolean, number, string or function"; }
};

}  // namespace bind

namespace redoubt {

const engine::ClassList& PlatformClasses() {
  // Built on the first call and kept for the life of the process, so callers may hold the
  // reference. A class left out of this list is not among those RegisterPlatformClasses installs
  // from here.
  static const engine::ClassList list =
      bind::ClassListOf<AndroidDevTools, LoginResultData, MediaPlayerLuaInterface, NativeExtensionBase,
                        NativeExtension, NativeExtensionPlugin, TovrimaSDK_AppLovinMAX, TovrimaSDK_AppLovinMax_VideoNative, TovrimaSDK_Adjust, TovrimaSDK_Bugly, TovrimaSDK_GooglePlay, TovrimaSDK_GooglePlayPay, TovrimaSDK_Facebook, TovrimaSDK_SignInWithApple, SignInWithApple, TovrimaSDK_RuzLogin, RuzLoginPage, RuzReplaceAppName,
                        BuglyHelper, DateTime, TovrimaSDK_LocalNotification, TovrimaSDK_LocalNotificationV2, VibrationController, TovrimaSDK, TovrimaSDKUI, TovrimaUserCenter,
                        TovrimaSDKAutoInit, TovrimaSDK_AdjustAutoInit, TovrimaSDK_AppLovinMAXAutoInit, TovrimaSDK_BuglyAutoInit,
                        TovrimaSDK_FaceBookAutoInit, TovrimaSDK_GooglePlayAutoInit, TovrimaSDK_GooglePlayPayAutoInit,
                        TovrimaSDK_RuzLoginAutoInit, CameraShot, ZXingQRCodeTool>(
          "platform", {DeclareAppLovinMAXVideoType()});
  return list;
}

void RegisterPlatformClasses() {
  // The engine's list goes in ahead of the platform's, whose classes build on engine types such as
  // engine::Component.
  engine::ClassLists::Install(bind::EngineClasses());
  engine::ClassLists::Install(PlatformClasses());
}

}  // namespace redoubt
