/*
 * Backs the scripts' toolbox: static functions for scripts, and one scene service that keeps their
 * listeners and passes engine events on to them. The Listen functions create that service on
 * demand; its Update runs the key and per-frame listeners and then carries out a marked restart.
 * Both ways to restart end in ReStartFor, which destroys the service registry and the listener
 * lists with it, while the static flags keep their values. File functions that change the disk ask
 * Writable first.
 */
#include "startup/LuaHelper.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Clipboard.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/UrlEscape.h"
#include "engine/Utf.h"
#include "resources/CryptographHelper.h"
#include "resources/AppConfig.h"
#include "resources/WritablePath.h"
#include "startup/RestartGuard.h"
#include "startup/QuickAcessUtils.h"

namespace fs = std::filesystem;

namespace redoubt {
namespace {

// Scripts' paths may come from the network: they change nothing outside the writable folders.
bool Writable(const char* operation, const std::string& path) {
  // The reason for a refusal goes to the log under the operation's name; the caller only gets
  // false.
  std::string why;
  if (WritablePath::Resolve(path, &why)) return true;
  engine::Log::Error(std::string(operation) + ": " + why);
  return false;
}

// Calls the non-empty listeners in the order they were added. Adding to the list during the loop
// could move its storage, so the loop walks a copy, and a listener added meanwhile first runs at
// the next event.
template <class List, class... A>
void CallAll(const List& listeners, A... args) {
  auto copy = listeners;  // a listener may add listeners
  for (auto& l : copy)
    if (l) l(args...);
}

}  // namespace

// Contains is asked first because GetMono would create a missing service.
LuaHelper* LuaHelper::existing() {
  return SingtonMng::Contains<LuaHelper>() ? SingtonMng::GetMono<LuaHelper>() : nullptr;
}

// Listeners are only appended, so one registered twice runs twice per event.
void LuaHelper::ListenGamePause(BoolListener fun) { instance()->eventGamePause_.push_back(std::move(fun)); }
void LuaHelper::ListenGameFocus(BoolListener fun) { instance()->eventGameFocus_.push_back(std::move(fun)); }
void LuaHelper::ListenGameQuit(Listener fun) { instance()->eventGameQuit_.push_back(std::move(fun)); }
void LuaHelper::ListenUpdate(Listener fun) { instance()->eventUpdate_.push_back(std::move(fun)); }
void LuaHelper::ListenEsc(Listener fun) { instance()->escKeyDown_.push_back(std::move(fun)); }
void LuaHelper::ListenEnter(Listener fun) { instance()->enterKeyDown_.push_back(std::move(fun)); }

// The flag is set even when there is no event system, so the Esc and Enter listeners are blocked
// in any case. The event system is remembered so that OpenInput can enable the same one again.
void LuaHelper::CloseInput() {
  isCloseInput = true;
  if (!cacheES) cacheES = engine::EventSystem::current();
  if (auto* es = cacheES.get()) es->SetEnabled(false);
}

// Acts on the event system CloseInput remembered; without an earlier CloseInput it only clears the
// flag.
void LuaHelper::OpenInput() {
  isCloseInput = false;
  if (auto* es = cacheES.get()) es->SetEnabled(true);
}

void LuaHelper::ReStart() {
  ReStartFor("the scripts asked, content " + (AppConfig::instance() ? AppConfig::instance()->version : std::string("none")));
}

bool LuaHelper::ReStartFor(const std::string& reason) {
  // Asked before anything is touched, so a refused restart leaves the camera, the services and the
  // scene as they were.
  if (!RestartGuard::Allow(reason)) return false;
  if (auto* go = engine::GameObject::Find("Main Camera"))
    if (auto* camera = go->GetComponent<engine::Camera>()) camera->SetDepth(1000);
  SingtonMng::Destroy();
  engine::Engine::Current().scenes().LoadScene(0);
  return true;
}

// Only sets a flag, so a listener can ask for a restart and still finish its work. Update looks at
// the flag after its listeners, so a mark they set takes effect in the same frame.
void LuaHelper::MarkReStart() { isMarkRestart = true; }

void LuaHelper::Update() {
  // Read once per frame: an Esc listener that calls CloseInput does not stop the Enter listeners
  // of this frame.
  bool inputOpen = !isCloseInput;
  if (inputOpen && !escKeyDown_.empty() && engine::Input::KeyDown(engine::KeyCode::Escape)) CallAll(escKeyDown_);
  if (inputOpen && !enterKeyDown_.empty() && engine::Input::KeyDown(engine::KeyCode::Return)) CallAll(enterKeyDown_);
  if (!eventUpdate_.empty()) CallAll(eventUpdate_);
  // Comes last because the restart destroys the registry this service belongs to, and no member is
  // used afterwards. The flag is static, so it is cleared first; a restart that the guard refuses
  // is not tried again.
  if (isMarkRestart) {
    isMarkRestart = false;
    ReStart();
  }
}

void LuaHelper::OnApplicationPause(bool paused) { CallAll(eventGamePause_, paused); }
void LuaHelper::OnApplicationFocus(bool hasFocus) { CallAll(eventGameFocus_, hasFocus); }
void LuaHelper::OnApplicationQuit() { CallAll(eventGameQuit_); }

void LuaHelper::OnDestroy() {
  escKeyDown_.clear();
  enterKeyDown_.clear();
}

bool LuaHelper::CheckDirectory(const std::string& p, bool deleteFiles) {
  return Writable("CheckDirectory", p) && QuickAcessUtils::CheckDirectory(p, deleteFiles);
}
bool LuaHelper::CopyDirectory(const std::string& from, const std::string& to) {
  // Only the destination is checked; the source may lie outside the writable folders.
  return Writable("CopyDirectory", to) && QuickAcessUtils::CopyDirectory(from, to, true);
}
bool LuaHelper::FileExists(const std::string& p) {
  // With an error code passed in, a path that cannot be queried answers false instead of throwing.
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}
bool LuaHelper::DirectoryExists(const std::string& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool LuaHelper::FileDelete(const std::string& p) {
  if (!Writable("FileDelete", p)) return false;
  std::error_code ec;
  // Folders are refused here because fs::remove would also delete an empty one.
  if (fs::is_directory(p, ec)) {
    engine::Log::Error("FileDelete: " + p + " is a folder");
    return false;
  }
  // A file that is not there is what the caller asked for: success, nothing logged.
  if (fs::remove(p, ec) || !ec) return true;
  engine::Log::Error("FileDelete: " + p + ": " + (ec ? ec.message() : std::string("no such file")));
  return false;
}

// Both kinds of slash count: "a/b.txt" gives "b.txt", a path that ends in a slash gives an empty
// text.
std::string LuaHelper::GetPathFileName(const std::string& p) {
  auto slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// As fs::path joins, an absolute second part replaces the first: "a" and "/b" give "/b".
std::string LuaHelper::PathCombine(const std::string& a, const std::string& b) {
  std::string joined = (fs::path(a) / fs::path(b)).string();
  for (char& c : joined)
    if (c == '\\') c = '/';
  return joined;
}

std::string LuaHelper::UrlPathCombine(const std::string& a, const std::string& b) { return engine::UrlPathCombine(a, b); }

std::string LuaHelper::EscapeURL(const std::string& url) { return engine::EscapeURL(url); }
std::string LuaHelper::UnEscapeURL(const std::string& url) { return engine::UnEscapeURL(url); }
std::string LuaHelper::ToBase64String(engine::ByteView bytes) { return CryptographHelper::Base64ToString(bytes); }
engine::Bytes LuaHelper::FromBase64String(const std::string& s) { return CryptographHelper::Base64ToBinary(s); }
std::string LuaHelper::GetClipBoardString() { return engine::Clipboard::GetText(); }

std::string LuaHelper::ConvertUnicodeToString(int64_t num) {
  // Only the low 16 bits count: 0x14E2D is taken as 0x4E2D, and -1 as 0xFFFF.
  auto unit = static_cast<uint32_t>(static_cast<uint64_t>(num) & 0xFFFF);
  std::string out;
  // A lone surrogate unit cannot stand alone in UTF-8 text.
  engine::AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
  return out;
}

std::string LuaHelper::LuaToString(int64_t v) { return std::to_string(v); }

double LuaHelper::GetMillisecond() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  // Fills tm_gmtoff, the zone's offset in seconds east of UTC: at UTC+2 it is 7200, which adds
  // 7,200,000 ms below. The result therefore jumps when daylight saving starts or ends.
  localtime_r(&t, &local);
  // The origin is midnight 1970-01-01 local time, so the value carries the zone's offset.
  double offsetMs = static_cast<double>(local.tm_gmtoff) * 1000.0;
  return duration<double, std::milli>(now.time_since_epoch()).count() + offsetMs - static_cast<double>(Utc);
}

float LuaHelper::RandomFloat(float a, float b) { return engine::Random::Range(a, b); }

// The left edge is inside and the right one outside, likewise for y: with x 0 and w 10, 0 is in
// and 10 is out. A zero or negative size contains nothing.
bool LuaHelper::RectContains(float x, float y, float w, float h, engine::Vector2 point) {
  return x <= point.x && point.x < x + w && y <= point.y && point.y < y + h;
}

// The count is cut to its low five bits, so 33 shifts by 1 and -1 by 31. Shifting as unsigned
// avoids signed overflow.
int32_t LuaHelper::BitSHL(int32_t num, int32_t i) {
  return static_cast<int32_t>(static_cast<uint32_t>(num) << (static_cast<uint32_t>(i) & 31));
}
// Keeps the sign: -8 shifted by 1 gives -4.
int32_t LuaHelper::BitSHR(int32_t num, int32_t i) { return num >> (static_cast<uint32_t>(i) & 31); }

void LuaHelper::SetLayer(engine::Transform* t, const std::string& name) {
  if (!t) return;
  int layer = engine::Layers::NameToLayer(name);
  // An explicit stack instead of recursion, so a deep hierarchy does not use up the call stack.
  std::vector<engine::Transform*> stack{t};
  while (!stack.empty()) {
    engine::Transform* at = stack.back();
    stack.pop_back();
    at->gameObject()->SetLayer(layer);
    for (engine::Transform* child : at->children()) stack.push_back(child);
  }
}

// The installed manifest's name lists (empty before the boot has read it).
std::vector<std::string> LuaHelper::GetAllLuaConfigs() {
  return AppConfig::instance() ? AppConfig::instance()->allLuaConfig : std::vector<std::string>{};
}
std::vector<std::string> LuaHelper::GetAllMediators() {
  return AppConfig::instance() ? AppConfig::instance()->allMediators : std::vector<std::string>{};
}
std::vector<std::string> LuaHelper::GetAllSpines() {
  return AppConfig::instance() ? AppConfig::instance()->allSpines : std::vector<std::string>{};
}

}  // namespace redoubt
