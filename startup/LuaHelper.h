// The scripts' toolbox: application lifecycle listeners, input blocking, restart, bit operations,
// file and path functions, URL and Base64 text, the clipboard and clocks.
//
// Static state survives restarts. The listener lists belong to the LuaHelper scene service, created
// on the first Listen… call and destroyed with the scene registry (a restart drops every listener).
// Frame loop only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Bytes.h"
#include "engine/EventSystem.h"
#include "engine/Math.h"
#include "engine/Weak.h"
#include "startup/SingtonMng.h"
#include "startup/WeakNet.h"

namespace engine {
class Transform;
}

namespace redoubt {

class LuaHelper : public engine::Component, public ISington {
  REDOUBT_CLASS(LuaHelper, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template staticField<&WeakNet::simulate>("isSimualteWeakNet");
    d.template function<&Self::ListenGamePause>("ListenGamePause");
    d.template function<&Self::ListenGameFocus>("ListenGameFocus");
    d.template function<&Self::ListenGameQuit>("ListenGameQuit");
    d.template function<&Self::ListenUpdate>("ListenUpdate");
    d.template function<&Self::ListenEsc>("ListenEsc");
    d.template function<&Self::ListenEnter>("ListenEnter");
    d.template function<&Self::CloseInput>("CloseInput");
    d.template function<&Self::OpenInput>("OpenInput");
    d.template function<&Self::ReStart>("ReStart");
    d.template function<&Self::MarkReStart>("MarkReStart");
    d.template function<&Self::CheckDirectory>("CheckDirectory");
    d.template function<&Self::CopyDirectory>("CopyDirectory");
    d.template function<&Self::FileExists>("FileExists");
    d.template function<&Self::DirectoryExists>("DirectoryExists");
    d.template function<&Self::FileDelete>("FileDelete");
    d.template function<&Self::GetPathFileName>("GetPathFileName");
    d.template function<&Self::PathCombine>("PathCombine");
    d.template function<&Self::UrlPathCombine>("UrlPathCombine");
    d.template function<&Self::EscapeURL>("EscapeURL");
    d.template function<&Self::UnEscapeURL>("UnEscapeURL");
    d.template function<&Self::ToBase64String>("ToBase64String");
    d.template function<&Self::FromBase64String>("FromBase64String");
    d.template function<&Self::GetClipBoardString>("GetClipBoardString");
    d.template function<&Self::ConvertUnicodeToString>("ConvertUnicodeToString");
    d.template function<&Self::LuaToString>("LuaToString");
    d.template function<&Self::GetMillisecond>("GetMillisecond");
    d.template function<&Self::RandomFloat>("RandomFloat");
    d.template function<&Self::RectContains>("RectContains");
    d.template function<&Self::BitSHL>("BitSHL");
    d.template function<&Self::BitSHR>("BitSHR");
    d.template function<&Self::BitOR>("BitOR");
    d.template function<&Self::BitXOR>("BitXOR");
    d.template function<&Self::BitAND>("BitAND");
    d.template function<&Self::BitNOT>("BitNOT");
    d.template function<&Self::SetLayer>("SetLayer");
    d.template function<&Self::GetAllLuaConfigs>("GetAllLuaConfigs");
    d.template function<&Self::GetAllMediators>("GetAllMediators");
    d.template function<&Self::GetAllSpines>("GetAllSpines");
    d.template function<&Self::DebugTime>("DebugTime");
  }

  // Static state (survives restarts).
  static inline bool isCloseInput = false;
  static inline engine::Weak<engine::EventSystem> cacheES;
  static inline bool isMarkRestart = false;
  // GetMillisecond's origin, 1970-01-01 00:00:00 taken as a local time.
  static constexpr int64_t Utc = 0;

  static LuaHelper* instance() { return SingtonMng::GetMono<LuaHelper>(); }
  // The service only if it exists already (the per-frame restart check must not create it).
  static LuaHelper* existing();

  using BoolListener = std::function<void(bool)>;
  using Listener = std::function<void()>;
  static void ListenGamePause(BoolListener fun);
  static void ListenGameFocus(BoolListener fun);
  static void ListenGameQuit(Listener fun);
  static void ListenUpdate(Listener fun);
  static void ListenEsc(Listener fun);
  // Called when the Enter (Return) key goes down, unless input is blocked.
  static void ListenEnter(Listener fun);

  static void CloseInput();
  static void OpenInput();
  // Restarts now: the "Main Camera" is raised to depth 1000, the scene registry is destroyed and the
  // first scene is loaded again (at the end of this frame).
  static void ReStart();
  // Host only: a restart for `reason`, unless it came too often in a row (RestartGuard); false then.
  static bool ReStartFor(const std::string& reason);
  static void MarkReStart();

  static bool CheckDirectory(const std::string& p, bool deleteFiles);
  static bool CopyDirectory(const std::string& from, const std::string& to);
  static bool FileExists(const std::string& p);
  static bool DirectoryExists(const std::string& p);
  static bool FileDelete(const std::string& p);
  static std::string GetPathFileName(const std::string& p);
  static std::string PathCombine(const std::string& a, const std::string& b);
  static std::string UrlPathCombine(const std::string& a, const std::string& b);
  static std::string EscapeURL(const std::string& url);
  static std::string UnEscapeURL(const std::string& url);
  static std::string ToBase64String(engine::ByteView bytes);
  static engine::Bytes FromBase64String(const std::string& s);
  static std::string GetClipBoardString();
  static std::string ConvertUnicodeToString(int64_t num);
  static std::string LuaToString(int64_t v);
  static double GetMillisecond();
  static float RandomFloat(float a, float b);
  static bool RectContains(float x, float y, float w, float h, engine::Vector2 point);
  static int32_t BitSHL(int32_t num, int32_t i);
  static int32_t BitSHR(int32_t num, int32_t i);
  static int32_t BitOR(int32_t a, int32_t b) { return a | b; }
  static int32_t BitXOR(int32_t a, int32_t b) { return a ^ b; }
  static int32_t BitAND(int32_t a, int32_t b) { return a & b; }
  static int32_t BitNOT(int32_t num) { return ~num; }
  static void SetLayer(engine::Transform* t, const std::string& name);
  static std::vector<std::string> GetAllLuaConfigs();
  static std::vector<std::string> GetAllMediators();
  static std::vector<std::string> GetAllSpines();
  static void DebugTime(const std::string&) {}

  void SingtonInit() override {}
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  std::vector<BoolListener> eventGamePause_, eventGameFocus_;
  std::vector<Listener> eventGameQuit_, eventUpdate_, escKeyDown_, enterKeyDown_;
};

}  // namespace redoubt
