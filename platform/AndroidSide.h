// The Android side of the app, as the host sees it: static methods of named Android classes, called
// with a list of arguments, answering nothing, a boolean, an integer or a string.
//
// Only one Android side is installed at a time (AndroidSide::Install). On a phone it is the JNI
// bridge; on the desktop it is DesktopAndroidSide; tests install a recording double.
//
// Threading: CallStatic runs on the caller's thread (the frame loop, in practice) and blocks until the
// Android method returns. Answers that come later arrive on other threads, by two routes only:
// - a listener object passed as an argument (AndroidEventListener::callback, any thread);
// - a string sent to a method of a named scene object (NativeMessages::Send, any thread), which the
//   frame loop delivers.
// Neither route touches objects off the frame loop.
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace redoubt {

// The Android interface "com.morvanta.zelk.fun.EventListener": one method, called on an Android thread.
class AndroidEventListener {
 public:
  virtual ~AndroidEventListener() = default;
  virtual void callback(const std::string& data) = 0;
};

// An argument of an Android call: a string, a boolean, an array of strings or a listener.
using JavaArg = std::variant<std::string, bool, std::vector<std::string>, std::shared_ptr<AndroidEventListener>>;
using JavaArgs = std::vector<JavaArg>;

// What the caller expects back; the Android side answers with that alternative.
enum class JavaResult { Void, Bool, Int, String };
using JavaValue = std::variant<std::monostate, bool, int, std::string>;

// A failure on the Android side (missing class or method, wrong arguments, an error thrown there).
class AndroidException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AndroidSide {
 public:
  virtual ~AndroidSide() = default;

  // Calls `className.method(args)`; throws AndroidException on failure.
  virtual JavaValue CallStatic(std::string_view className, std::string_view method, std::span<const JavaArg> args,
                               JavaResult result) = 0;

  // The installed side (a DesktopAndroidSide on the application's data folder when none was installed).
  static AndroidSide& Current();
  // Replaces the installed side and returns the previous one. Frame loop only, with no call running.
  static std::shared_ptr<AndroidSide> Install(std::shared_ptr<AndroidSide> side);
};

// For error texts and logs: "com.tovrima.ane.NAPI.getDeviceId".
std::string JavaMethodName(std::string_view className, std::string_view method);

}  // namespace redoubt
