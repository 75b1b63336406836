/*
 * Turns script calls by name into static calls on one Android class. TryCall finds or creates the
 * shared component, TryCallNative looks the name up in a constant table, converts the script
 * arguments as the table says, calls Android and boxes the answer. Names outside the table go to
 * the base class. Movies take a separate path: audio is paused first, and resumed through the
 * action queue when the listener is called, or at once if the call fails.
 */
#include "platform/NativeExtension.h"

#include <stdexcept>

#include "engine/AudioListener.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/AndroidDevTools.h"
#include "platform/NativeExtensionPlugin.h"

namespace redoubt {
namespace {

// A TryCall name and the NAPI method it calls. `pass` lists the Android arguments in order: "s<i>"
// is args[i] as a string, "c" the channel code. The caller must give every args[i] named.
struct Route {
  std::string_view name;
  std::string_view method;
  std::string_view pass;
  JavaResult result;
  // When set, the Android answer is still read as `result`, but the script receives a default
  // NativeValue instead.
  bool dropResult = false;
};

// Names must be unique, since FindRoute returns the first match. A `result` that differs from what
// the Android method returns would make CallNapi ask for the wrong kind.
constexpr Route kRoutes[] = {
    {"CopyTextToClipboard", "copyTextToClipboard", "s0", JavaResult::Void},
    {"GetTextFromClipboard", "getTextFromClipboard", "", JavaResult::String},
    {"JumpToApp", "jumpToApp", "s0s2", JavaResult::Void},  // (Android URI, iOS URI, web URL)
    {"RestartApplication", "restartApplication", "", JavaResult::Void},
    {"GetSimOperatorName", "getSimOperatorName", "", JavaResult::String},
    {"GetDiskFreeSizeMB", "getDiskFreeSizeMB", "", JavaResult::Int},
    {"GetDeviceId", "getDeviceId", "c", JavaResult::String},
    {"GetImei", "getImei", "", JavaResult::String},
    {"GetOAID", "getOAID", "", JavaResult::String},
    {"GetMacAddress", "getMacAddress", "", JavaResult::String},
    {"IsExistObb", "isExistObb", "", JavaResult::Bool},
    {"GetLanguage", "getLanguage", "", JavaResult::String},
    {"GetLocale", "getCountry", "", JavaResult::String},
    {"IsMoviePlaying", "isMoviePlaying", "", JavaResult::Bool},
    {"CheckPermission", "checkPermission", "s0s1", JavaResult::Void},
    {"GetMetaDataValue", "getMetaDataValue", "s0", JavaResult::String},
    {"JoinQQGroup", "joinQQGroup", "s1", JavaResult::Bool, true},  // (group number, key)
    {"HasNotch", "hasNotch", "", JavaResult::Bool},
    {"ReportGEvent", "reportGEvent", "s0s1", JavaResult::Void},
    {"GetAndroidId", "getAndroidId", "", JavaResult::String},
    {"GetOSVersion", "getOSVersion", "", JavaResult::String},
    {"InstallAPK", "installApp", "s0", JavaResult::Bool},
    {"GetCachePath", "getCachePath", "", JavaResult::String},
    {"ShareImageWithSystem", "shareImageWithSystem", "s0s1", JavaResult::Void},
    {"StartIntent", "StartIntent", "s0", JavaResult::Void},
    {"GetCertMD5", "getSignMd5Str", "", JavaResult::String},
    {"ShowSettings", "ShowSettings", "", JavaResult::Void},
};

const Route* FindRoute(std::string_view name) {
  for (const Route& route : kRoutes)
    if (route.name == name) return &route;
  return nullptr;
}

// Returns a reference into `args`, so it must not outlive them. Messages count from 1: index 2
// with two arguments given reads "argument 3 is missing (2 given)".
const NativeValue& Arg(std::string_view function, const NativeArgs& args, size_t index) {
  if (index >= args.size())
    throw std::out_of_range("TryCall(\"" + std::string(function) + "\"): argument " + std::to_string(index + 1) +
                            " is missing (" + std::to_string(args.size()) + " given)");
  return args[index];
}

std::string TextArg(std::string_view function, const NativeArgs& args, size_t index) {
  std::string text;
  // Arg throws on a missing index before the message below reads args[index] unchecked.
  if (!Arg(function, args, index).ToText(text))
    throw std::invalid_argument("TryCall(\"" + std::string(function) + "\"): argument " + std::to_string(index + 1) +
                                " must be a text, not " + Describe(args[index]));
  return text;
}

// A value holding no bool, int or string, such as the answer of a Void call, becomes null.
NativeValue Box(JavaValue value) {
  if (auto* b = std::get_if<bool>(&value)) return *b;
  if (auto* i = std::get_if<int>(&value)) return *i;
  if (auto* s = std::get_if<std::string>(&value)) return std::move(*s);
  return nullptr;
}

// The kind is known only at run time while CallJavaStatic takes its return type as a template
// argument, so each kind needs its own call. Void leaves the switch for the untyped call.
JavaValue CallNapi(std::string_view method, const JavaArgs& args, JavaResult kind) {
  constexpr std::string_view napi = NativeExtension::clz_JavaClazz;
  switch (kind) {
    case JavaResult::Bool: return AndroidDevTools::CallJavaStatic<bool>(napi, method, args);
    case JavaResult::Int: return AndroidDevTools::CallJavaStatic<int>(napi, method, args);
    case JavaResult::String: return AndroidDevTools::CallJavaStatic<std::string>(napi, method, args);
    case JavaResult::Void: break;
  }
  AndroidDevTools::CallJavaStatic(napi, method, args);
  return {};
}

void ResumeAudioAfterMovie() {
  engine::Log::Info("PlayMovieFinish");
  engine::AudioListener::SetPause(false);
}

}  // namespace

engine::Weak<NativeExtension>& NativeExtension::instanceRef() {
  static engine::Weak<NativeExtension> instance;
  return instance;
}

// Creates the receiver object whenever the weak reference is empty, not just the first time. The
// component added is NativeExtensionPlugin, held here through its NativeExtension base.
NativeExtension* NativeExtension::instance() {
  auto& ref = instanceRef();
  if (!ref) {
    auto* go = engine::GameObject::Create(std::string(kReceiverName));
    engine::Object::DontDestroyOnLoad(go);
    ref = go->AddComponent<NativeExtensionPlugin>();
    // Comes after `ref` is set, so anyone reading `instance` in response finds the new component.
    engine::AnnounceStaticChange();
  }
  return ref.get();
}

NativeValue NativeExtension::TryCall(const std::string& method, const NativeArgs& args) {
  return instance()->TryCallNative(method, args);
}

NativeValue NativeExtension::GetValue(const std::string& name) { return instance()->GetValueNative(name); }

bool NativeExtension::StaticIsFunc(const std::string& funcName) { return instance()->isFuncNative(funcName); }

NativeValue NativeExtension::TryCallNative(const std::string& method, const NativeArgs& args) {
  // Handled before the table because it needs a listener object and pauses audio, which a route
  // cannot express.
  if (method == "PlayMovie") return PlayMovie(args);
  const Route* route = FindRoute(method);
  if (!route) return NativeExtensionBase::TryCallNative(method, args);

  JavaArgs javaArgs;
  // Each 's' consumes the digit after it. For "s0s2", i stops at 's', steps to '0' and adds
  // args[0], then does the same for args[2]; args[1] is skipped. Only one digit is read, so a
  // route can name just args[0] to args[9].
  for (size_t i = 0; i < route->pass.size(); ++i) {
    if (route->pass[i] == 'c') {
      javaArgs.emplace_back(std::string(kChannelCode));
    } else {
      size_t index = static_cast<size_t>(route->pass[++i] - '0');
      javaArgs.emplace_back(TextArg(method, args, index));
    }
  }
  // The InstallAPK route passes "s0", so javaArgs[0] exists and holds a string here.
  if (method == "InstallAPK") engine::Log::Info("Start Install APK " + std::get<std::string>(javaArgs[0]));
  JavaValue result = CallNapi(route->method, javaArgs, route->result);
  return route->dropResult ? NativeValue() : Box(std::move(result));
}

NativeValue NativeExtension::PlayMovie(const NativeArgs& args) {
  // (file name, can-skip flag, pause flag); the pause flag is not passed on.
  std::string file = TextArg("PlayMovie", args, 0);
  bool canSkip = Arg("PlayMovie", args, 1).truthy();
  // Both arguments are read before this, so a missing or wrong one throws while the sound is still
  // running.
  engine::AudioListener::SetPause(true);
  std::weak_ptr<ActionQueue> queue = actionQueue;  // the listener may outlive this component
  // Runs on an Android thread, so it only queues the resume and leaves audio alone. If the queue
  // is gone by then, the answer is dropped.
  auto listener = std::make_shared<EventListener>([queue](const std::string&) {
    if (auto q = queue.lock()) q->Push(&ResumeAudioAfterMovie);
  });
  try {
    AndroidDevTools::CallJavaStatic(clz_JavaClazz, "playMovie", {file, canSkip, listener});
  } catch (...) {
    engine::AudioListener::SetPause(false);  // no movie will ever call back
    throw;
  }
  return nullptr;
}

// A second way to end a movie, by named message instead of the listener. Other method names return
// false, so the caller can tell they were not handled.
bool NativeExtension::ReceiveNativeMessage(std::string_view method, const std::string& data) {
  if (method != "PlayMovieFinish") return false;
  PlayMovieFinish(data);
  return true;
}

// Ignores the data. If the listener has also reported the end, audio simply stays unpaused and the
// log line appears twice.
void NativeExtension::PlayMovieFinish(const std::string&) { ResumeAudioAfterMovie(); }

}  // namespace redoubt
