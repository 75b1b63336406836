// The platform classes through the real binding, as the folder exports them: scripts call the device
// functions with Lua values.
#include <gtest/gtest.h>

#include "bind/LuaServer.h"
#include "engine/AudioListener.h"
#include "engine/Log.h"
#include "platform/LoginResultData.h"
#include "platform/MediaPlayerLuaInterface.h"
#include "platform/NativeExtensionPlugin.h"
#include "platform/TovrimaSDK.h"
#include "platform/PlatformClasses.h"
#include "startup/HostSetup.h"
#include "tests/platform/RecordingAndroidSide.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;

namespace {

// Lua chunks run here against the exported platform classes, with a recording Android side
// underneath. The constructor registers the classes, then creates and initialises the Lua server;
// the tests pass code to Ok or Fails. Asserts inside the Lua code check what scripts see, and the
// C++ lines after it check what reached Android, the audio state or the error text.
class LuaViewTest : public ::testing::Test {
 protected:
  LuaViewTest() {
    InstallHost();
    test.Step();
    RegisterPlatformClasses();
    lua = std::make_unique<bind::LuaServer>();
    lua->Init();
  }
  ~LuaViewTest() override {
    // The server is closed in the destructor body, while the engine and the Android side it was
    // used with still exist. The pause flag is static and would otherwise carry over into the next
    // test.
    lua.reset();
    engine::AudioListener::SetPause(false);
  }
  void Ok(const std::string& code) { EXPECT_TRUE(lua->RunString(code, "=test")) << lua->lastError(); }
  std::string Fails(const std::string& code) {
    EXPECT_FALSE(lua->RunString(code, "=test")) << "no error from: " << code;
    return lua->lastError();
  }

  testkit::TestEngine test;
  testkit::UseRecordingAndroidSide android;
  engine::LogCapture log;
  std::unique_ptr<bind::LuaServer> lua;
};

TEST_F(LuaViewTest, ScriptsCallDeviceFunctionsWithLuaValues) {
  // These answers cover the three kinds of result a script gets back: text, number and boolean.
  // Void calls and unknown names come back as nil.
  android->Answer("getDeviceId", std::string("dev-1"));
  android->Answer("getDiskFreeSizeMB", 512);
  android->Answer("isExistObb", true);
  Ok(R"LUA(
    assert(NativeExtension.TryCall("GetDeviceId", {}) == "dev-1")
    assert(NativeExtension.TryCall("GetDiskFreeSizeMB", {}) == 512)
    assert(NativeExtension.TryCall("IsExistObb", {}) == true)
    assert(NativeExtension.TryCall("CopyTextToClipboard", {"hi"}) == nil)
    assert(NativeExtension.TryCall("ReportGEvent", {"lv", 3}) == nil)
    assert(NativeExtension.TryCall("NoSuchThing", {}) == nil)
    assert(NativeExtension.GetValue("sdk_value") == 1 and NativeExtension.GetValue("zzz") == nil)
    assert(NativeExtension.IsFunc("Login") == false)
    local ext = NativeExtension.instance
    assert(ext:IsFunc("Login") == false and ext:isFuncNative("Login") == false)
    assert(ext:GetValueNative("social_type") == 0)
    assert(ext:TryCallNative("NoSuchThing", {}) == nil)
    local called = 0
    NativeExtension.TryCall("Login", {function() called = called + 1 end, function() error("never") end})
    assert(called == 1)
    local r = LoginResultData()
    r.isSuc = true
    assert(r.isSuc == true)
  )LUA");
  auto calls = android->calls();
  // Only the first five TryCalls reach Android. The unknown name, the value and function queries
  // and Login are answered without it, so index 4 is ReportGEvent, whose number 3 arrives as the
  // text "3".
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[4].args, (std::vector<std::string>{"\"lv\"", "\"3\""}));
}

TEST_F(LuaViewTest, MissingArgumentsAndAndroidFailuresAreLuaErrors) {
  // The message counts arguments from one: two are given, and the third is the one it reports as
  // missing.
  EXPECT_NE(Fails(R"(NativeExtension.TryCall("JumpToApp", {"a", "b"}))").find("argument 3 is missing"),
            std::string::npos);
  android->Fail("getOSVersion", "java.lang.RuntimeException: broken");
  // The Java message has to survive the way through C++ into the Lua error, so that a script's
  // error report names the cause.
  EXPECT_NE(Fails(R"(TovrimaSDK.instance:GetOSVersion())").find("java.lang.RuntimeException: broken"),
            std::string::npos);
}

TEST_F(LuaViewTest, TheStartUpFlagAndMoviesFromScripts) {
  Ok(R"LUA(
    done = 0
    NativeExtension.instance:InitSDKS(function() done = done + 1 end)
    assert(done == 1)
    NativeExtension.TryCall("PlayMovie", {"intro.mp4", true, false})
  )LUA");
  EXPECT_TRUE(engine::AudioListener::pause());
  // The movie's end is reported by hand through the recorded listener. The audio resumes in the
  // next frame, not inside this call.
  android->lastListener()->callback("end");
  test.Step();
  EXPECT_FALSE(engine::AudioListener::pause());
}

}  // namespace
