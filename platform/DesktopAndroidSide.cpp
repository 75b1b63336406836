/*
 * Answers the Android calls on a desktop from a table of handlers, filled once by the constructor
 * and keyed by class and method name. CallStatic finds the handler and compares the result kind;
 * the handler then checks its arguments through a Reader and does the work, logs that the call has
 * no desktop counterpart, or returns a fixed value. Google Play calls go to simulators, whose
 * answers travel back as messages to the receiver registered for that class. Movies are timed
 * waits on their own threads. One mutex guards the receivers and the device id, another the movie
 * list.
 */
#include "platform/DesktopAndroidSide.h"

#include <sys/utsname.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/Application.h"
#include "engine/Clipboard.h"
#include "engine/Log.h"
#include "platform/NativeMessages.h"
#include "platform/NetworkInterfaces.h"
#include "platform/sim/SimulatedGooglePlayGames.h"
#include "platform/sim/SimulatedStore.h"

namespace redoubt {
namespace {

constexpr std::string_view kNapi = "com.tovrima.ane.NAPI";
constexpr std::string_view kGooglePlay = "com.tovrima.tovrima_googleplay.GooglePlayAPI";
constexpr std::string_view kGooglePlayPay = "com.tovrima.tovrima_googleplay_pay.GooglePlayPayAPI";

std::string Key(std::string_view className, std::string_view method) { return JavaMethodName(className, method); }

// Argument readers: each throws what the Android side would, a signature mismatch.
struct Reader {
  std::string_view name;
  std::span<const JavaArg> args;

  void Expect(size_t count) const {
    if (args.size() != count)
      throw AndroidException("java.lang.NoSuchMethodError: " + std::string(name) + " takes " + std::to_string(count) +
                             " arguments, not " + std::to_string(args.size()));
  }
  template <class T>
  const T& At(size_t i, const char* kind) const {
    // An index past the end and a value of another type both end as null, so both are reported as
    // a mismatch. The message counts arguments from 1: index 0 is "argument 1".
    const T* value = i < args.size() ? std::get_if<T>(&args[i]) : nullptr;
    if (!value)
      throw AndroidException("java.lang.NoSuchMethodError: " + std::string(name) + " wants " + kind + " as argument " +
                             std::to_string(i + 1));
    return *value;
  }
  const std::string& Text(size_t i) const { return At<std::string>(i, "a string"); }
  bool Flag(size_t i) const { return At<bool>(i, "a boolean"); }
  const std::vector<std::string>& Texts(size_t i) const { return At<std::vector<std::string>>(i, "a string array"); }
  const std::shared_ptr<AndroidEventListener>& Listener(size_t i) const {
    const auto& listener = At<std::shared_ptr<AndroidEventListener>>(i, "a listener");
    // A null pointer still has the listener type and passes At, so it needs its own check.
    // PlayMovie calls the listener later on another thread, where a failure could not reach the
    // caller.
    if (!listener) throw AndroidException("java.lang.NullPointerException: " + std::string(name) + " got no listener");
    return listener;
  }
};

std::string NotOnDesktop(std::string_view method) {
  return "[Android] " + std::string(method) + " is not available on this desktop";
}

std::string EnvironmentLocale() {
  // The first variable that is set and not empty wins, so LC_ALL overrides LC_MESSAGES, and LANG
  // is the last resort.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

}  // namespace

DesktopAndroidSide::DesktopAndroidSide(Options options) : options_(std::move(options)) { AddMethods(); }

DesktopAndroidSide::~DesktopAndroidSide() {
  // The list is swapped out under the lock and joined outside it. A movie thread must take
  // movieMutex_ again to leave its wait, so joining while holding the mutex would deadlock.
  std::vector<Movie> movies;
  {
    std::lock_guard lock(movieMutex_);
    movies.swap(movies_);
  }
  movies.clear();  // each jthread asks its movie to stop and joins it
}

DesktopAndroidSide::Locale DesktopAndroidSide::ParseLocale(std::string_view value) {
  // "de_DE.UTF-8@euro" is cut to "de_DE" and gives "de" and "DE"; "pt" has no separator and gives
  // "pt" with no country; "C.UTF-8" is cut to "C" and counts as English.
  value = value.substr(0, value.find_first_of(".@"));  // drop the encoding and modifier
  if (value.empty() || value == "C" || value == "POSIX") return {"en", ""};
  size_t separator = value.find_first_of("_-");
  if (separator == std::string_view::npos) return {std::string(value), ""};
  return {std::string(value.substr(0, separator)), std::string(value.substr(separator + 1))};
}

JavaValue DesktopAndroidSide::CallStatic(std::string_view className, std::string_view method,
                                         std::span<const JavaArg> args, JavaResult result) {
  auto it = methods_.find(Key(className, method));
  if (it == methods_.end()) {
    // Tells a wrong method name from a wrong class name, so the error names the part that failed
    // to match.
    bool knownClass = className == kNapi || className == kGooglePlay || className == kGooglePlayPay;
    throw AndroidException(knownClass ? "java.lang.NoSuchMethodError: " + Key(className, method)
                                      : "java.lang.ClassNotFoundException: " + std::string(className));
  }
  // The result kind is part of the signature: asking isMoviePlaying for a string fails here,
  // before its handler runs.
  if (it->second.result != result)
    throw AndroidException("java.lang.NoSuchMethodError: " + Key(className, method) + " has another result type");
  return it->second.handler(args);
}

void DesktopAndroidSide::Add(std::string_view className, std::string_view method, JavaResult result,
                             Handler handler) {
  // emplace keeps the existing entry when a key is added twice, so a second registration of the
  // same method would have no effect.
  methods_.emplace(Key(className, method), Method{result, std::move(handler)});
}

void DesktopAndroidSide::AddMethods() {
  using R = JavaResult;
  // The Reader holds views of the name and the arguments, so it must not be kept beyond the call
  // that made it.
  auto reader = [](std::string_view name, std::span<const JavaArg> args, size_t count) {
    Reader r{name, args};
    r.Expect(count);
    return r;
  };
  // Calls a desktop has no counterpart for: checked, logged, answered with nothing.
  auto unavailable = [this, reader](std::string_view method, size_t count) {
    // The handler keeps the method name as a view. The names passed in are string literals, which
    // outlive the table; a name built at run time would dangle.
    Add(kNapi, method, R::Void, [method, count, reader](std::span<const JavaArg> args) -> JavaValue {
      reader(method, args, count);
      engine::Log::Info(NotOnDesktop(method));
      return {};
    });
  };
  auto constant = [this, reader](std::string_view method, JavaValue value, R kind) {
    Add(kNapi, method, kind, [method, value, reader](std::span<const JavaArg> args) {
      reader(method, args, 0);
      return value;
    });
  };

  Add(kNapi, "FullScreenRequest", R::Void, [reader](auto args) -> JavaValue {
    reader("FullScreenRequest", args, 0);  // the desktop window is what it is
    return {};
  });
  Add(kNapi, "playMovie", R::Void, [this, reader](auto args) -> JavaValue {
    Reader r = reader("playMovie", args, 3);
    // Text and Flag are called for their type checks alone; their results are not used, as no
    // picture is shown.
    r.Text(0);
    r.Flag(1);
    PlayMovie(r.Listener(2));
    return {};
  });
  Add(kNapi, "isMoviePlaying", R::Bool, [this, reader](auto args) -> JavaValue {
    reader("isMoviePlaying", args, 0);
    // Movies can overlap, so this is a count: with two running, the end of the first still leaves
    // it true.
    return moviesPlaying_.load() > 0;
  });
  Add(kNapi, "copyTextToClipboard", R::Void, [reader](auto args) -> JavaValue {
    engine::Clipboard::SetText(reader("copyTextToClipboard", args, 1).Text(0));
    return {};
  });
  Add(kNapi, "getTextFromClipboard", R::String, [reader](auto args) -> JavaValue {
    reader("getTextFromClipboard", args, 0);
    return engine::Clipboard::GetText();
  });
  Add(kNapi, "getDeviceId", R::String, [this, reader](auto args) -> JavaValue {
    reader("getDeviceId", args, 1).Text(0);  // the channel code picks an id scheme on phones; one id here
    return DeviceId();
  });
  Add(kNapi, "getAndroidId", R::String, [this, reader](auto args) -> JavaValue {
    reader("getAndroidId", args, 0);
    // The first half of the 32 hex digits, so it stays as stable as the stored device id.
    return DeviceId().substr(0, 16);
  });
  Add(kNapi, "getLanguage", R::String, [reader](auto args) -> JavaValue {
    reader("getLanguage", args, 0);
    return ParseLocale(EnvironmentLocale()).language;
  });
  Add(kNapi, "getCountry", R::String, [reader](auto args) -> JavaValue {
    reader("getCountry", args, 0);
    return ParseLocale(EnvironmentLocale()).country;
  });
  Add(kNapi, "getOSVersion", R::String, [reader](auto args) -> JavaValue {
    reader("getOSVersion", args, 0);
    utsname name{};
    if (uname(&name) != 0) return std::string("unknown");
    return std::string(name.sysname) + " " + name.release;
  });
  Add(kNapi, "getDiskFreeSizeMB", R::Int, [this, reader](auto args) -> JavaValue {
    reader("getDiskFreeSizeMB", args, 0);
    std::error_code ec;
    auto space = std::filesystem::space(DataFolder(), ec);
    if (ec) throw AndroidException("java.io.IOException: " + ec.message());
    // Whole mebibytes, rounded down: 5368709120 bytes give 5120. The limit is applied in the wide
    // type, before the cast, so a huge volume answers INT_MAX instead of overflowing.
    auto mb = space.available / (1024 * 1024);
    return static_cast<int>(std::min<std::uintmax_t>(mb, INT_MAX));
  });
  Add(kNapi, "getCachePath", R::String, [this, reader](auto args) -> JavaValue {
    reader("getCachePath", args, 0);
    auto folder = DataFolder() / "cache";
    std::error_code ec;
    // A folder that already exists is no error, so repeated calls give the same path.
    std::filesystem::create_directories(folder, ec);
    if (ec) throw AndroidException("java.io.IOException: " + ec.message());
    return folder.generic_string();
  });
  Add(kNapi, "getMacAddress", R::String, [reader](auto args) -> JavaValue {
    reader("getMacAddress", args, 0);
    auto address = FirstHardwareAddress();
    if (!address) return std::string("02:00:00:00:00:00");  // what phones answer when the address is hidden
    std::string text = HardwareAddressText(address), out;
    // Puts a colon before each pair of characters but the first: "0a1b2c" becomes "0a:1b:2c".
    for (size_t i = 0; i < text.size(); i += 2) {
      if (i) out += ':';
      out.append(text, i, 2);
    }
    return out;
  });
  Add(kNapi, "getMetaDataValue", R::String, [this, reader](auto args) -> JavaValue {
    auto it = options_.metaData.find(reader("getMetaDataValue", args, 1).Text(0));
    // An unknown key answers an empty string, the same as a key stored with an empty value.
    return it == options_.metaData.end() ? std::string() : it->second;
  });
  Add(kNapi, "checkPermission", R::Void, [reader](auto args) -> JavaValue {
    Reader r = reader("checkPermission", args, 2);
    r.Text(0);
    r.Text(1);  // a desktop process has every permission it asks for
    return {};
  });
  Add(kNapi, "reportGEvent", R::Void, [reader](auto args) -> JavaValue {
    Reader r = reader("reportGEvent", args, 2);
    engine::Log::Info("[Android] reportGEvent " + r.Text(0) + " " + r.Text(1));
    return {};
  });
  Add(kNapi, "joinQQGroup", R::Bool, [reader](auto args) -> JavaValue {
    reader("joinQQGroup", args, 1).Text(0);
    engine::Log::Info(NotOnDesktop("joinQQGroup"));
    return false;
  });
  Add(kNapi, "installApp", R::Bool, [reader](auto args) -> JavaValue {
    reader("installApp", args, 1).Text(0);
    engine::Log::Info(NotOnDesktop("installApp"));
    return false;
  });
  Add(kNapi, "jumpToApp", R::Void, [reader](auto args) -> JavaValue {
    Reader r = reader("jumpToApp", args, 2);
    engine::Log::Info(NotOnDesktop("jumpToApp") + ": " + r.Text(1));
    r.Text(0);
    return {};
  });
  Add(kNapi, "shareImageWithSystem", R::Void, [reader](auto args) -> JavaValue {
    Reader r = reader("shareImageWithSystem", args, 2);
    r.Text(0);
    r.Text(1);
    engine::Log::Info(NotOnDesktop("shareImageWithSystem"));
    return {};
  });
  Add(kNapi, "StartIntent", R::Void, [reader](auto args) -> JavaValue {
    reader("StartIntent", args, 1).Text(0);
    engine::Log::Info(NotOnDesktop("StartIntent"));
    return {};
  });
  unavailable("restartApplication", 0);
  unavailable("ShowSettings", 0);
  constant("getSimOperatorName", std::string(), R::String);  // no radio
  constant("getImei", std::string(), R::String);
  constant("getOAID", std::string(), R::String);
  constant("getSignMd5Str", std::string(), R::String);      // desktop builds are not signed
  constant("isExistObb", false, R::Bool);
  constant("hasNotch", false, R::Bool);

  // Google Play: the receivers named by "InitReceiver" get the answers, which the simulated Google
  // Play Games sign-in and the simulated store give later, from their threads.
  for (std::string_view cls : {kGooglePlay, kGooglePlayPay}) {
    Add(cls, "InitReceiver", R::Void, [this, cls, reader](auto args) -> JavaValue {
      Reader r = reader("InitReceiver", args, 2);
      // Each class has one receiver, a pair of object and method name. Calling InitReceiver again
      // replaces it for later requests, while senders already made keep the old names.
      std::lock_guard lock(mutex_);
      receivers_[std::string(cls)] = {r.Text(0), r.Text(1)};
      return {};
    });
  }
  auto silent = [this, reader](std::string_view cls, std::string_view method) {
    Add(cls, method, R::Void, [method, reader](auto args) -> JavaValue {
      reader(method, args, 0);
      return {};
    });
  };
  silent(kGooglePlay, "ShowAppReview");
  silent(kGooglePlay, "SetDebugAble");
  using Games = sim::SimulatedGooglePlayGames;
  for (std::string_view method : {"Login", "LoginSilent"}) {
    Add(kGooglePlay, method, R::Void, [this, method, reader](auto args) -> JavaValue {
      reader(method, args, 0);
      // Both names share this handler; the flag tells the simulator which of the two was called.
      Games::Current().SignIn(method == "LoginSilent", SenderTo(kGooglePlay));
      return {};
    });
  }
  Add(kGooglePlay, "LogOut", R::Void, [reader](auto args) -> JavaValue {
    reader("LogOut", args, 0);
    Games::Current().SignOut();
    return {};
  });
  using Store = sim::SimulatedStore;
  // Wraps a store request: the argument count is checked first, and the sender is made at the time
  // of the call, so it uses the receiver registered by then. The request reads its typed arguments
  // before entering the store, so a mismatch throws without starting anything.
  auto billing = [this, reader](std::string_view method, size_t count, auto request) {
    Add(kGooglePlayPay, method, R::Void, [this, method, count, reader, request](auto args) -> JavaValue {
      request(Store::Current(), reader(method, args, count), SenderTo(kGooglePlayPay));
      return {};
    });
  };
  billing("InitBilling", 0, [](Store& store, const Reader&, Store::Answer send) { store.Listen(std::move(send)); });
  billing("ConnectBilling", 0, [](Store& store, const Reader&, Store::Answer send) { store.Connect(std::move(send)); });
  billing("QuerySkuDetails", 2, [](Store& store, const Reader& r, Store::Answer send) {
    store.QuerySkuDetails(r.Text(0), r.Texts(1), std::move(send));
  });
  billing("QueryPurchase", 1, [](Store& store, const Reader& r, Store::Answer send) { store.QueryPurchases(r.Text(0), std::move(send)); });
  billing("Buy", 1, [](Store& store, const Reader& r, Store::Answer send) { store.Buy(r.Text(0), std::move(send)); });
  billing("Consume", 1, [](Store& store, const Reader& r, Store::Answer send) { store.Consume(r.Text(0), std::move(send)); });
}

std::function<void(const std::string&)> DesktopAndroidSide::SenderTo(std::string_view androidClass) {
  std::pair<std::string, std::string> receiver;
  {
    // The names are copied under the lock, so the returned function needs neither the lock nor the
    // map when it runs on a simulator's thread.
    std::lock_guard lock(mutex_);
    auto it = receivers_.find(std::string(androidClass));
    // A function that does nothing, not an empty one, so calling the sender without a registered
    // receiver does not throw.
    if (it == receivers_.end()) return [](const std::string&) {};  // nobody asked to hear back
    receiver = it->second;
  }
  // The names, not this side: an answer may come after the side was replaced.
  return [receiver](const std::string& json) { NativeMessages::Send(receiver.first, receiver.second, json); };
}

std::string DesktopAndroidSide::DeviceId() {
  // Held for the whole method, file access included, so two threads asking at once cannot each
  // make an id.
  std::lock_guard lock(mutex_);
  if (!deviceId_.empty()) return deviceId_;
  auto folder = DataFolder();
  if (folder.empty()) throw AndroidException("java.io.IOException: the application has no data folder");
  auto file = folder / "device_id";
  std::ifstream in(file);
  std::string stored;
  // Accepts exactly 32 lowercase hex digits. A missing, shortened or edited file fails the test
  // and is replaced by a new id.
  if (in && std::getline(in, stored) && stored.size() == 32 &&
      stored.find_first_not_of("0123456789abcdef") == std::string::npos)
    return deviceId_ = stored;
  std::random_device random;
  std::ostringstream made;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    // Each part is padded to 8 digits, so 0x1f gives "0000001f"; four parts make the 32 characters
    // that the check above requires. The ninth byte holds the terminating null.
    std::snprintf(part, sizeof part, "%08x", random());
    made << part;
  }
  std::string id = made.str();
  std::error_code ec;
  // The error code is not looked at here: if the folder could not be made, opening the temporary
  // file fails and the check after the write throws.
  std::filesystem::create_directories(folder, ec);
  // The temporary file lies next to the final one, so the rename stays within one file system.
  auto temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << id << '\n';
    if (!out) throw AndroidException("java.io.IOException: cannot write " + file.generic_string());
  }
  std::filesystem::rename(temporary, file, ec);  // whole or not at all: a torn id would change the device
  if (ec) throw AndroidException("java.io.IOException: " + ec.message());
  return deviceId_ = id;  // kept only once stored, or the next run would see another device
}

std::filesystem::path DesktopAndroidSide::DataFolder() const {
  // A folder given in the options wins over the application's own. The device id, the cache and
  // the free space figure go through here, so they refer to the same place.
  return options_.dataFolder.empty() ? engine::Application::info().persistentDataPath : options_.dataFolder;
}

void DesktopAndroidSide::PlayMovie(std::shared_ptr<AndroidEventListener> listener) {
  // Raised before the thread exists, so isMoviePlaying is already true when playMovie returns.
  ++moviesPlaying_;
  auto duration = std::chrono::duration<double>(options_.movieSeconds);
  // Shared by the list entry and the thread, so the thread can mark its end without looking itself
  // up in a list that may move its entries.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(movieMutex_);
  // Joining under the lock cannot block on movieMutex_, as a thread sets done after its last use
  // of that mutex.
  std::erase_if(movies_, [](const Movie& m) { return m.done->load(); });  // joins threads that have ended
  movies_.push_back({done, std::jthread([this, listener = std::move(listener), duration, done](std::stop_token stop) {
                       {
                         std::unique_lock wait(movieMutex_);
                         // The predicate stays false, so a stray wake does not end the movie; the
                         // wait ends when the time is up or a stop is requested. The mutex is
                         // released while waiting, so other movies can start and run alongside.
                         movieWake_.wait_for(wait, stop, duration, [] { return false; });
                       }
                       // Lowered before the callback, so a listener that asks isMoviePlaying no
                       // longer counts its own movie.
                       --moviesPlaying_;
                       // A movie stopped by the destructor ends without "finish". The mutex is
                       // free here, so the listener may start the next movie.
                       if (!stop.stop_requested()) listener->callback("finish");
                       // Set after the callback: if the listener calls PlayMovie, the cleanup
                       // there still finds this entry unfinished and does not make the thread join
                       // itself.
                       done->store(true);
                     })});
}

}  // namespace redoubt
