// The scripts' door to device functions: routes, argument rules, results, callbacks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/AudioListener.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/NativeExtensionPlugin.h"
#include "platform/NativeMessages.h"
#include "platform/NetworkInterfaces.h"
#include "platform/TovrimaSDK.h"
#include "startup/HostSetup.h"
#include "tests/platform/RecordingAndroidSide.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using engine::LogLevel;
using Strings = std::vector<std::string>;

namespace {

// Covers the path from a script's function name to a Java call and back, with a recording Android
// side in place of the device. TryCall looks the name up, checks and converts the arguments, makes
// the static call on this class and boxes the result, while a few names are handled without
// Android. Results that come later, such as the end of a movie, arrive on other threads and wait
// in a queue until a frame runs them. The tests therefore join their threads, check that nothing
// has happened yet, and then step a frame.
constexpr const char* kNapi = "com.tovrima.ane.NAPI";

class NativeExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHost();
    // The pause flag is static and outlives a test, so it is cleared before and after each one; a
    // movie test that stopped half-way would otherwise upset the next.
    engine::AudioListener::SetPause(false);
    test.Step();  // the dispatcher exists from the first frame
  }
  void TearDown() override { engine::AudioListener::SetPause(false); }

  testkit::TestEngine test;
  testkit::UseRecordingAndroidSide android;
  engine::LogCapture log;
};

// One row of the route table: the name and arguments a script gives, the Java method expected, its
// arguments as the recorder writes them (text in quotes), the answer Android is told to give, and
// the value the script should get. An empty answer stands for a void call and comes back as null.
struct RouteCase {
  const char* name;
  NativeArgs args;
  const char* method;
  Strings passed;
  JavaValue answer;
  NativeValue expected;
};

TEST_F(NativeExtensionTest, RoutesPassTheirArgumentsInOrderAndBoxTheResult) {
  // Some routes do not pass on what they are given. JumpToApp drops its second argument and sends
  // the first and third; JoinQQGroup sends the second alone and drops the true it gets back;
  // GetDeviceId sends a fixed text whatever the script passes.
  const RouteCase cases[] = {
      {"CopyTextToClipboard", {"hello"}, "copyTextToClipboard", {"\"hello\""}, {}, nullptr},
      {"GetTextFromClipboard", {}, "getTextFromClipboard", {}, std::string("clip"), "clip"},
      {"GetDeviceId", {}, "getDeviceId", {"\"mi7\""}, std::string("abc"), "abc"},
      {"GetDeviceId", {"ignored"}, "getDeviceId", {"\"mi7\""}, std::string("abc"), "abc"},
      {"JoinQQGroup", {"12345", "key"}, "joinQQGroup", {"\"key\""}, true, nullptr},  // result dropped
      {"JumpToApp", {"market://x", "itms://y", "https://z"}, "jumpToApp", {"\"market://x\"", "\"https://z\""}, {}, nullptr},
      {"GetLocale", {}, "getCountry", {}, std::string("BR"), "BR"},
      {"GetLanguage", {}, "getLanguage", {}, std::string("pt"), "pt"},
      {"GetCertMD5", {}, "getSignMd5Str", {}, std::string("d41d"), "d41d"},
      {"GetDiskFreeSizeMB", {}, "getDiskFreeSizeMB", {}, 2048, 2048},
      {"IsExistObb", {}, "isExistObb", {}, true, true},
      {"HasNotch", {}, "hasNotch", {}, false, false},
      {"InstallAPK", {"/tmp/a.apk"}, "installApp", {"\"/tmp/a.apk\""}, true, true},
      {"CheckPermission", {"CAMERA", "no camera"}, "checkPermission", {"\"CAMERA\"", "\"no camera\""}, {}, nullptr},
      {"ReportGEvent", {"level", 12}, "reportGEvent", {"\"level\"", "\"12\""}, {}, nullptr},  // numbers as text
      {"GetMetaDataValue", {"CHANNEL"}, "getMetaDataValue", {"\"CHANNEL\""}, std::string("gp"), "gp"},
      {"ShareImageWithSystem", {"/p.png", "Look"}, "shareImageWithSystem", {"\"/p.png\"", "\"Look\""}, {}, nullptr},
      {"StartIntent", {"app://x"}, "StartIntent", {"\"app://x\""}, {}, nullptr},
      {"ShowSettings", {}, "ShowSettings", {}, {}, nullptr},
      {"RestartApplication", {}, "restartApplication", {}, {}, nullptr},
      {"GetCachePath", {}, "getCachePath", {}, std::string("/c"), "/c"},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Answers are kept per method and stay set, so each row writes its own before calling. The two
    // GetDeviceId rows use the same entry.
    android->Answer(c.method, c.answer);
    // The recorder collects calls over all rows, so each row compares with the count just before
    // it: exactly one call more.
    size_t before = android->calls().size();
    NativeValue result = NativeExtension::TryCall(c.name, c.args);
    auto calls = android->calls();
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().className, kNapi);
    EXPECT_EQ(calls.back().method, c.method);
    EXPECT_EQ(calls.back().args, c.passed);
    EXPECT_EQ(result, c.expected) << Describe(result);
  }
}

TEST_F(NativeExtensionTest, InstallApkLogsThePathFirst) {
  NativeExtension::TryCall("InstallAPK", {"/sdcard/game.apk"});
  EXPECT_TRUE(log.Contains(LogLevel::Info, "Start Install APK /sdcard/game.apk"));
}

TEST_F(NativeExtensionTest, NamesNoTableListsAnswerNullWithoutAnAndroidCall) {
  // Names must match exactly: the Java spelling "getDeviceId" is unknown although "GetDeviceId" is
  // a route. The empty name is simply another unknown one.
  for (const char* name : {"NoSuchFunction", "Pay", "getDeviceId", ""}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(NativeExtension::TryCall(name, {"x", 1}).isNull());
  }
  EXPECT_TRUE(android->calls().empty());
}

TEST_F(NativeExtensionTest, HardwareAddressNeedsNoAndroidSide) {
  NativeValue mac = NativeExtension::TryCall("GetMacByNetworkInterface", {});
  ASSERT_TRUE(mac.isText());
  // The result depends on the machine running the test, so both forms are accepted: the text
  // "NULL", or six bytes written as twelve upper-case hex digits.
  EXPECT_TRUE(mac.textValue() == "NULL" || (mac.textValue().size() == 12 &&
                                            mac.textValue().find_first_not_of("0123456789ABCDEF") == std::string::npos))
      << mac.textValue();
  EXPECT_TRUE(android->calls().empty());
  EXPECT_EQ(HardwareAddressText(std::nullopt), "NULL");
  EXPECT_EQ(HardwareAddressText(engine::Bytes{}), "NULL");
  // Each byte takes two digits, zeros included: 0x0a becomes 0A and 0x00 becomes 00, which keeps
  // the length at twelve.
  EXPECT_EQ(HardwareAddressText(engine::Bytes{0x0a, 0xbc, 0x00, 0xff, 0x12, 0x9e}), "0ABC00FF129E");
}

TEST_F(NativeExtensionTest, MissingArgumentsAreOutOfRangeAndCallNothing) {
  // What counts is the highest position a route reads, not how many arguments it sends on.
  // JumpToApp sends two but reads the third, so two given arguments are not enough.
  const std::pair<const char*, NativeArgs> cases[] = {
      {"CopyTextToClipboard", {}},
      {"JumpToApp", {"market://x", "itms://y"}},  // the web URL is the third
      {"JoinQQGroup", {"12345"}},                  // the key is the second
      {"CheckPermission", {"CAMERA"}},
      {"PlayMovie", {"intro.mp4"}},
  };
  for (const auto& [name, args] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(NativeExtension::TryCall(name, args), std::out_of_range);
  }
  EXPECT_TRUE(android->calls().empty());
  // PlayMovie has to fail before it pauses the audio, since no movie would start and nothing would
  // end the pause.
  EXPECT_FALSE(engine::AudioListener::pause());
}

TEST_F(NativeExtensionTest, WrongArgumentKindsAndAndroidFailuresReachTheCaller) {
  // A number may stand in for text, as the ReportGEvent row shows, but here a boolean and a null
  // are refused as the wrong kind instead of being converted.
  EXPECT_THROW(NativeExtension::TryCall("CopyTextToClipboard", {true}), std::invalid_argument);
  EXPECT_THROW(NativeExtension::TryCall("StartIntent", {nullptr}), std::invalid_argument);
  android->Fail("getOSVersion", "java.lang.NoSuchMethodError: getOSVersion");
  // Caught by hand because the message matters as well as the type: the Java text has to arrive
  // unchanged.
  try {
    NativeExtension::TryCall("GetOSVersion", {});
    FAIL() << "no error";
  } catch (const AndroidException& e) {
    EXPECT_STREQ(e.what(), "java.lang.NoSuchMethodError: getOSVersion");
  }
}

TEST_F(NativeExtensionTest, ValuesAndFunctionQueriesOfThisBuild) {
  // A known name can have the value -1, as sdk_name does, so a script tells an unknown name by
  // null and not by a negative number.
  const std::pair<const char*, NativeValue> values[] = {
      {"sdk_value", 1}, {"social_type", 0}, {"sdk_name", -1}, {"sdk_other", nullptr}, {"", nullptr}};
  for (const auto& [name, expected] : values) EXPECT_EQ(NativeExtension::GetValue(name), expected) << name;
  for (const char* name : {"Login", "PlayMovie", "anything"}) {
    EXPECT_FALSE(NativeExtension::StaticIsFunc(name));
    // Called through the base class, the query gives a boxed false, not a null.
    EXPECT_EQ(static_cast<NativeExtensionBase*>(NativeExtension::instance())->IsFunc(name), NativeValue(false));
  }
  EXPECT_TRUE(android->calls().empty());
}

TEST_F(NativeExtensionTest, TheInstanceLivesOnOneReceiverObjectThatSurvivesSceneLoads) {
  NativeExtension* first = NativeExtension::instance();
  EXPECT_EQ(NativeExtension::instance(), first);
  EXPECT_NE(dynamic_cast<NativeExtensionPlugin*>(first), nullptr);
  EXPECT_EQ(first->gameObject()->name(), "Receiver");
  EXPECT_EQ(first->gameObject()->sceneHandle(), engine::SceneManager::kDontDestroyOnLoad);
  // Messages from Android find their target by object name, so the instance must be reachable as
  // "Receiver" and stay so across scene loads.
  EXPECT_EQ(engine::GameObject::Find("Receiver"), first->gameObject());
}

TEST_F(NativeExtensionTest, LoginAndLogoutSucceedAtOnceWithoutTheirErrorCallback) {
  int succeeded = 0, failed = 0;
  NativeValue::Function onSuccess = [&] { ++succeeded; };
  NativeValue::Function onError = [&] { ++failed; };
  // The success callback runs inside TryCall, which is why the counters are checked without
  // stepping a frame.
  EXPECT_TRUE(NativeExtension::TryCall("Login", {onSuccess, onError}).isNull());
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(NativeExtension::TryCall("Logout", {onSuccess}).isNull());
  EXPECT_EQ(succeeded, 2);
  // Without a function there is nothing to call, and no error either.
  EXPECT_TRUE(NativeExtension::TryCall("Login", {}).isNull());
  // Null is accepted where a function is expected, unlike null in place of text, which throws.
  EXPECT_TRUE(NativeExtension::TryCall("Logout", {nullptr}).isNull());
  // Pay has no route, so neither callback runs and the counters stay at 2 and 0.
  EXPECT_TRUE(NativeExtension::TryCall("Pay", {onSuccess, onError}).isNull());
  EXPECT_EQ(succeeded, 2);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(android->calls().empty());
}

TEST_F(NativeExtensionTest, AMovieKeepsTheAudioPausedUntilItsQueuedActionRuns) {
  EXPECT_TRUE(NativeExtension::TryCall("PlayMovie", {"intro.mp4", true, true}).isNull());
  auto call = android->last();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method, "playMovie");
  EXPECT_EQ(call->args, (Strings{"\"intro.mp4\"", "true", "listener"}));  // the pause flag stays here
  EXPECT_TRUE(engine::AudioListener::pause());

  auto listener = android->lastListener();
  ASSERT_TRUE(listener);
  // The listener is called from another thread, as Android would do it. After the join the action
  // is in the queue but has not run: the audio is still paused and nothing is logged.
  std::thread androidThread([listener] { listener->callback("done"); });
  androidThread.join();
  EXPECT_TRUE(engine::AudioListener::pause()) << "the callback thread must only queue";
  EXPECT_EQ(NativeExtension::instance()->actionQueue->size(), 1u);
  EXPECT_FALSE(log.Contains(LogLevel::Info, "PlayMovieFinish"));

  // The frame runs the queued action, which ends the pause and logs exactly once.
  test.Step();
  EXPECT_FALSE(engine::AudioListener::pause());
  EXPECT_EQ(log.Count(LogLevel::Info, "PlayMovieFinish"), 1);
}

TEST_F(NativeExtensionTest, AMovieThatCannotStartDoesNotLeaveTheAudioPaused) {
  // When the start itself fails, no listener call will follow to end the pause, so the audio must
  // be running again by the time the exception reaches the script.
  android->Fail("playMovie", "java.io.FileNotFoundException: intro.mp4");
  EXPECT_THROW(NativeExtension::TryCall("PlayMovie", {"intro.mp4", false, false}), AndroidException);
  EXPECT_FALSE(engine::AudioListener::pause());
}

TEST_F(NativeExtensionTest, QueuedActionsRunOnTheFrameLoopIncludingThoseQueuedWhileDraining) {
  NativeExtension* ext = NativeExtension::instance();
  std::vector<int> ran;
  // The queue is filled from another thread, and the join below makes sure this action is first in
  // line.
  std::thread other([&] {
    ext->addCallbackFunc([&] {
      ran.push_back(1);
      ext->addCallbackFunc([&] { ran.push_back(2); });
    });
  });
  other.join();
  // An action that throws is logged and must not stop those queued behind it.
  ext->addCallbackFunc([] { throw std::runtime_error("broken action"); });
  ext->addCallbackFunc([&] { ran.push_back(3); });
  EXPECT_TRUE(ran.empty());
  test.Step();
  // The queue holds action 1, the broken one and action 3. Running 1 adds 2 at the end, so the
  // order is 1, 3, 2, all within the one frame.
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 2}));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "broken action"));
}

TEST_F(NativeExtensionTest, TheReceiverObjectAnswersPlayMovieFinishOnTheFrameLoop) {
  // Asking for the instance creates the "Receiver" object, without which the message below would
  // have no target.
  NativeExtension::instance();
  engine::AudioListener::SetPause(true);
  // This is the second way to end a movie's pause: a message by name instead of the listener. It
  // also waits for the next frame, and its text makes no difference.
  std::thread androidThread([] { NativeMessages::Send("Receiver", "PlayMovieFinish", "anything"); });
  androidThread.join();
  EXPECT_TRUE(engine::AudioListener::pause());
  test.Step();
  EXPECT_FALSE(engine::AudioListener::pause());
  EXPECT_EQ(log.Count(LogLevel::Info, "PlayMovieFinish"), 1);

  // Two different misses: here the object exists but lacks the method, in the next line the object
  // itself is missing. Each leaves its own warning.
  NativeMessages::Send("Receiver", "NoSuchMethod", "x");
  NativeMessages::Send("NoSuchObject", "CallBack", "x");
  test.Step();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "NoSuchMethod has no receiver on Receiver"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "CallBack to a missing object NoSuchObject"));
}

TEST_F(NativeExtensionTest, TovrimaSdkMakesTheSameCallsAsTheDispatcher) {
  TovrimaSDK* sdk = TovrimaSDK::instance();
  EXPECT_EQ(sdk->gameObject()->name(), "TovrimaSDK");
  // Only the two methods whose results are checked get an answer; the recorder gives the others
  // the empty value of the kind asked for.
  android->Answer("getOSVersion", std::string("Android 14"));
  android->Answer("installApp", true);
  sdk->FullScreenRequest();
  sdk->JumpToApp("market://x", "itms://y", "https://z");
  sdk->JoinQQGroup("12345", "key");
  EXPECT_EQ(sdk->GetOSVersion(), "Android 14");
  EXPECT_TRUE(sdk->InstallAPK("/a.apk"));
  sdk->CheckPermission("CAMERA", "denied");
  auto calls = android->calls();
  // An ASSERT, because the loop below uses the index of each recorded call in the six-entry table
  // as well.
  ASSERT_EQ(calls.size(), 6u);
  const std::pair<const char*, Strings> expected[] = {{"FullScreenRequest", {}},
                                                      {"jumpToApp", {"\"market://x\"", "\"https://z\""}},
                                                      {"joinQQGroup", {"\"key\""}},
                                                      {"getOSVersion", {}},
                                                      {"installApp", {"\"/a.apk\""}},
                                                      {"checkPermission", {"\"CAMERA\"", "\"denied\""}}};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].className, kNapi);
    EXPECT_EQ(calls[i].method, expected[i].first);
    EXPECT_EQ(calls[i].args, expected[i].second);
  }
  // The kind of result asked for is part of the call: index 1 is jumpToApp, which wants none, and
  // index 4 is installApp, which wants a boolean.
  EXPECT_EQ(calls[1].result, JavaResult::Void);
  EXPECT_EQ(calls[4].result, JavaResult::Bool);
}

}  // namespace
