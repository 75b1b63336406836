/*
 * Loads and shows ads by unit id and forwards the network's reports to script callbacks. Init
 * starts the network once, and OnInitialised subscribes to its events before running the caller's
 * finish. LoadAd then puts a unit into videoMap, Play stores the callback and asks for the ad, and
 * each later report finds the unit again by its id. A unit leaves the map when its load or display
 * fails, when it closes, when it is disposed, or when the singleton manager is destroyed.
 */
#include "platform/TovrimaSDK_AppLovinMAX.h"

#include <charconv>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/OnFrameLoop.h"
#include "platform/sim/SimulatedAdNetwork.h"
#include "startup/OrvelDispatcher.h"
#include "startup/SingtonMng.h"

namespace redoubt {
namespace {

using Self = TovrimaSDK_AppLovinMAX;

// Reward, like any value not listed, falls to the default.
sim::AdKind KindOf(TovrimaSDK_AppLovinMAXVideoType type) {
  switch (type) {
    case TovrimaSDK_AppLovinMAXVideoType::FullScreen: return sim::AdKind::Interstitial;
    case TovrimaSDK_AppLovinMAXVideoType::RewardFullScreen: return sim::AdKind::RewardedInterstitial;
    default: return sim::AdKind::Rewarded;
  }
}

}  // namespace

engine::EnumInfo DeclareAppLovinMAXVideoType() {
  return engine::DeclareEnum<TovrimaSDK_AppLovinMAXVideoType>("TovrimaSDK_AppLovinMAXVideoType",
                                                               {{"Reward", TovrimaSDK_AppLovinMAXVideoType::Reward},
                                                                {"FullScreen", TovrimaSDK_AppLovinMAXVideoType::FullScreen},
                                                                {"RewardFullScreen", TovrimaSDK_AppLovinMAXVideoType::RewardFullScreen}});
}

void TovrimaSDK_AppLovinMax_VideoNative::Play(PlayCallback callback, const std::string&) {
  // Stored before the request, because PlayEvent reads the callback from this object when reports
  // arrive. A second Play replaces the first callback.
  playCallback = std::move(callback);
  TovrimaSDK_AppLovinMAX::instance()->Show(*this);
}

// Gives up the map's reference, which may be the last one, so nothing may use this object's
// members after the call. Reports that still arrive for the id are logged as unknown and dropped.
void TovrimaSDK_AppLovinMax_VideoNative::Dispose() { TovrimaSDK_AppLovinMAX::instance()->RemoveAdFromMap(id); }

TovrimaSDK_AppLovinMAX* TovrimaSDK_AppLovinMAX::instance() { return SingtonMng::GetMonoDontDestroy<TovrimaSDK_AppLovinMAX>(); }

void TovrimaSDK_AppLovinMAX::SingtonInit() {
  gameObject()->SetName(receiver);
  number_ = LiveWrapper<Self>::Bind(this);
}

void TovrimaSDK_AppLovinMAX::OnDestroy() {
  LiveWrapper<Self>::Unbind(this);
  // -1 means that Init never registered a listener.
  if (destroyListener_ >= 0) SingtonMng::RemoveOnSingtonMngDestroy(destroyListener_);
}

void TovrimaSDK_AppLovinMAX::Init(std::function<void()> finish) {
  if (adSDKInitComplete) {
    // Posted instead of called, so finish does not run inside Init on this path either.
    if (finish) OrvelDispatcher::PostTask(std::move(finish));
    return;
  }
  finish_ = std::move(finish);  // the latest start's finish is the one that runs
  if (starting_) return;
  starting_ = true;
  const uint64_t number = number_;
  // Captures the number, not `this`, so the listener finds nothing if the wrapper has already
  // gone. Clearing the map drops its hold on the units and the script callbacks they carry.
  destroyListener_ = SingtonMng::AddOnSingtonMngDestroy([number] {
    if (Self* wrapper = LiveWrapper<Self>::Find(number)) wrapper->videoMap.clear();
  });
  // The network may report ready on any of its threads.
  sim::SimulatedAdNetwork::Current().Initialize(OnFrameLoop<Self>(number, [](Self& s) { s.OnInitialised(); }));
}

void TovrimaSDK_AppLovinMAX::OnInitialised() {
  adSDKInitComplete = true;
  const uint64_t self = number_;
  // Subscribing comes before finish, so an ad that finish itself loads already has its events
  // connected.
  sim::AdEvents events;
  events.loaded = OnFrameLoop<Self>(self, std::mem_fn(&Self::OnAdLoadEvent));
  events.loadFailed = OnFrameLoop<Self>(self, std::mem_fn(&Self::OnAdLoadFailedEvent));
  events.displayFailed = OnFrameLoop<Self>(self, std::mem_fn(&Self::OnAdFailedToDisplayEvent));
  events.displayed = OnFrameLoop<Self>(self, std::mem_fn(&Self::OnAdDisplayedEvent));
  events.clicked = OnFrameLoop<Self>(self, std::mem_fn(&Self::OnAdClickedEvent));
  events.hidden = OnFrameLoop<Self>(self, std::mem_fn(&Self::OnAdHiddenEvent));
  events.revenuePaid = OnFrameLoop<Self>(self, std::mem_fn(&Self::OnAdRevenuePaidEvent));
  events.rewarded = OnFrameLoop<Self>(self, std::mem_fn(&Self::OnAdReceivedRewardEvent));
  sim::SimulatedAdNetwork::Current().Subscribe(std::move(events));
  if (auto finish = std::move(finish_)) {
    // A moved-from std::function has no guaranteed state, so the member is emptied explicitly.
    finish_ = nullptr;
    finish();
  }
}

// Every load method ends here. Refusals reach the error callback before this returns: -1 before
// the network is ready, -2 while the id is still in the map. The key is the id alone, so one id
// cannot be loaded as two kinds at once, and a loaded unit blocks another load until it leaves the
// map.
void TovrimaSDK_AppLovinMAX::LoadAd(const std::string& id, VideoType type, Video::LoadCallback callback, Video::ErrorCallback error) {
  if (!adSDKInitComplete) {
    if (error) error("Not Init", -1);
    engine::Log::Error("TovrimaSDK_AppLovinMAX 尚未初始化完成");
    return;
  }
  if (videoMap.count(id)) {
    if (error) error("Already in progress", -2);
    engine::Log::Error("TovrimaSDK_AppLovinMAX Already Exist");
    return;
  }
  auto video = std::make_shared<Video>();
  video->id = id;
  video->type = type;
  video->loadCallback = std::move(callback);
  video->loadErrorCallback = std::move(error);
  // Entered before the network is asked, since a report for an id not in the map is dropped.
  videoMap[id] = video;
  sim::SimulatedAdNetwork::Current().Load(KindOf(type), id);
}

void TovrimaSDK_AppLovinMAX::LoadFullScreenVideo(const std::string& id, Video::LoadCallback callback, Video::ErrorCallback error) {
  LoadAd(id, VideoType::FullScreen, std::move(callback), std::move(error));
}
void TovrimaSDK_AppLovinMAX::LoadAwardFullScreenVideo(const std::string& id, Video::LoadCallback callback, Video::ErrorCallback error) {
  LoadAd(id, VideoType::RewardFullScreen, std::move(callback), std::move(error));
}
void TovrimaSDK_AppLovinMAX::LoadAwardVideo(const std::string& id, const std::string&, const std::string&, int, const std::string&,
                                            Video::LoadCallback callback, Video::ErrorCallback error) {
  LoadAd(id, VideoType::Reward, std::move(callback), std::move(error));
}
// Makes the same request as LoadFullScreenVideo.
void TovrimaSDK_AppLovinMAX::LoadExpressFullScreenVideo(const std::string& id, Video::LoadCallback callback, Video::ErrorCallback error) {
  LoadAd(id, VideoType::FullScreen, std::move(callback), std::move(error));
}
void TovrimaSDK_AppLovinMAX::LoadExpressAwardVideo(const std::string& id, const std::string&, const std::string&, int,
                                                   const std::string&, Video::LoadCallback callback, Video::ErrorCallback error) {
  LoadAd(id, VideoType::Reward, std::move(callback), std::move(error));
}

void TovrimaSDK_AppLovinMAX::RemoveAdFromMap(const std::string& id) { videoMap.erase(id); }

void TovrimaSDK_AppLovinMAX::Show(const Video& video) { sim::SimulatedAdNetwork::Current().Show(KindOf(video.type), video.id); }

// Returns a shared reference, so a handler can erase the map entry and still call the unit's
// callbacks. An unknown id is logged and gives null.
std::shared_ptr<TovrimaSDK_AppLovinMax_VideoNative> TovrimaSDK_AppLovinMAX::Find(const std::string& id) {
  auto it = videoMap.find(id);
  if (it != videoMap.end()) return it->second;
  engine::Log::Error("[TovrimaSDK_AppLovinMAX] could not find the unit " + id);
  return nullptr;
}

void TovrimaSDK_AppLovinMAX::OnAdLoadEvent(const std::string& id, const std::string& info) {
  auto video = Find(id);
  if (!video) return;
  engine::Log::Info("[TovrimaSDK_AppLovinMAX] OnAdLoadEvent " + info);
  // The unit stays in the map after loading, as the play events still have to find it.
  if (video->loadCallback) video->loadCallback(video);
}

void TovrimaSDK_AppLovinMAX::OnAdLoadFailedEvent(const std::string& id, int code, const std::string& message) {
  auto video = Find(id);
  if (!video) return;
  engine::Log::Error("[TovrimaSDK_AppLovinMAX] OnAdLoadFailedEvent " + id + " " + message + " (" + std::to_string(code) + ")");
  // Erased before the callback runs, so a script may retry the same id from inside it without
  // getting -2.
  videoMap.erase(id);
  if (video->loadErrorCallback) video->loadErrorCallback(message, code);
}

void TovrimaSDK_AppLovinMAX::OnAdFailedToDisplayEvent(const std::string& id, const std::string& message) {
  if (!videoMap.count(id)) {
    // Called only for its log line about the unknown id.
    Find(id);
    return;
  }
  // The script receives just "Error"; the network's message goes to the log. PlayEvent also
  // removes the unit.
  PlayEvent(id, "Error");
  engine::Log::Error("[TovrimaSDK_AppLovinMAX] OnAdFailedToDisplayEvent " + message);
}

// One display gives the script two events, "OnShow" and then the revenue with commas between its
// parts: 0.0125 from a network named X arrives as "Revenue,0.0125,X".
void TovrimaSDK_AppLovinMAX::OnAdDisplayedEvent(const std::string& id, double revenue, const std::string& network) {
  PlayEvent(id, "OnShow");
  PlayEvent(id, "Revenue," + RevenueText(revenue) + "," + network);
}

void TovrimaSDK_AppLovinMAX::OnAdClickedEvent(const std::string& id) { PlayEvent(id, "Click"); }
void TovrimaSDK_AppLovinMAX::OnAdHiddenEvent(const std::string& id) { PlayEvent(id, "Close"); }
void TovrimaSDK_AppLovinMAX::OnAdRevenuePaidEvent(const std::string& id) { PlayEvent(id, "Paid"); }
void TovrimaSDK_AppLovinMAX::OnAdReceivedRewardEvent(const std::string& id) { PlayEvent(id, "RewardVerify"); }

void TovrimaSDK_AppLovinMAX::PlayEvent(const std::string& id, const std::string& event) {
  auto video = Find(id);
  if (!video) return;
  // Both events end the unit's life. Erasing comes before the callback, so a script can load the
  // same id again while handling "Close"; the local `video` keeps the object alive until this
  // returns.
  if (event == "Error" || event == "Close") videoMap.erase(id);
  static thread_local std::string line;  // reused: ad events come by the thousand
  line.assign("[TovrimaSDK_AppLovinMAX] PlayEvent ").append(event);
  engine::Log::Info(line);
  if (video->playCallback) video->playCallback(event);
}

std::string TovrimaSDK_AppLovinMAX::RevenueText(double revenue) {
  char text[32];
  // The shortest form of a double needs at most 24 characters, so 32 are enough and the error code
  // is not checked. to_chars ignores the locale and writes a point for decimals, which keeps the
  // comma free as the separator in the revenue event.
  auto end = std::to_chars(text, text + sizeof text, revenue).ptr;
  return std::string(text, end);
}

}  // namespace redoubt
