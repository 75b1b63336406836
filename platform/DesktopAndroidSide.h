// The Android side for desktop builds: every class and method the host calls, with honest desktop
// answers.
//
// - device id: a random id made on first use and kept in "<data>/device_id", so it stays the same
//   for a data folder; the Android id is its first 16 digits;
// - language and country: from the locale in LC_ALL, LC_MESSAGES or LANG ("de_AT.UTF-8" → de, AT);
// - OS version: the kernel's name and release (uname); free disk space: of the data folder;
// - cache folder: "<data>/cache", created on demand; clipboard: the engine's;
// - a movie "plays" for `movieSeconds` on a thread of its own, then calls its listener there;
// - Google Play sign-in and billing go to the simulated services (platform/sim/SimulatedGooglePlayGames.h,
//   platform/sim/SimulatedStore.h), which answer through the receivers later;
// - what a desktop cannot do (install, share, jump to an app, intents, settings, restart) is logged
//   and answered with nothing or false.
// Unknown classes and methods, and arguments of the wrong kind, raise AndroidException.
//
// Threading: CallStatic may be called from any thread; movie threads are joined on destruction
// (a movie still playing then never calls back).
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/AndroidSide.h"

namespace redoubt {

class DesktopAndroidSide : public AndroidSide {
 public:
  struct Options {
    std::filesystem::path dataFolder;  // empty: the application's data folder at the time of each call
    double movieSeconds = 0.5;
    std::map<std::string, std::string> metaData;  // the app's meta-data values by key
  };

  explicit DesktopAndroidSide(Options options);
  ~DesktopAndroidSide() override;

  JavaValue CallStatic(std::string_view className, std::string_view method, std::span<const JavaArg> args,
                       JavaResult result) override;

  // The locale of an environment value such as "pt_BR.UTF-8": language "pt", country "BR".
  struct Locale {
    std::string language, country;
  };
  static Locale ParseLocale(std::string_view value);

 private:
  using Handler = std::function<JavaValue(std::span<const JavaArg>)>;
  struct Method {
    JavaResult result;
    Handler handler;
  };
  void AddMethods();
  void Add(std::string_view className, std::string_view method, JavaResult result, Handler handler);

  std::filesystem::path DataFolder() const;
  std::string DeviceId();
  void PlayMovie(std::shared_ptr<AndroidEventListener> listener);
  // Sends an answer to the receiver named for `androidClass` now (dropped when none is named).
  std::function<void(const std::string&)> SenderTo(std::string_view androidClass);

  Options options_;
  std::map<std::string, Method, std::less<>> methods_;  // by "class.method"
  std::mutex mutex_;                                     // guards the members below
  std::string deviceId_;
  std::map<std::string, std::pair<std::string, std::string>> receivers_;  // by Android class: object, method
  std::mutex movieMutex_;
  std::condition_variable_any movieWake_;  // never notified: only a stop request ends a wait early
  struct Movie {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  std::vector<Movie> movies_;
  std::atomic<int> moviesPlaying_{0};
};

}  // namespace redoubt
