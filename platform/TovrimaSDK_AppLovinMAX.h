// Rewarded videos, interstitials and rewarded interstitials for the scripts, by ad-unit id. The ad
// network reports from its own threads; every report is carried to the frame loop before it touches
// the unit map or reaches a script, so the map is frame-loop only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/ClassDecl.h"
#include "engine/Component.h"
#include "startup/ISington.h"

namespace redoubt {

enum class TovrimaSDK_AppLovinMAXVideoType { Reward = 0, FullScreen = 1, RewardFullScreen = 2 };
engine::EnumInfo DeclareAppLovinMAXVideoType();

// One ad unit from its load until it closes, fails or is disposed.
class TovrimaSDK_AppLovinMax_VideoNative {
  REDOUBT_PLAIN_CLASS(TovrimaSDK_AppLovinMax_VideoNative)
 public:
  using LoadCallback = std::function<void(std::shared_ptr<TovrimaSDK_AppLovinMax_VideoNative>)>;
  using ErrorCallback = std::function<void(std::string, int)>;
  using PlayCallback = std::function<void(std::string)>;

  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::type>("type");
    d.template field<&Self::id>("id");
    d.template field<&Self::loadCallback>("loadCallback");
    d.template field<&Self::loadErrorCallback>("loadErrorCallback");
    d.template field<&Self::playCallback>("playCallback");
    d.template method<&Self::Play>("Play");
    d.template method<&Self::Dispose>("Dispose");
  }

  TovrimaSDK_AppLovinMAXVideoType type = TovrimaSDK_AppLovinMAXVideoType::Reward;
  std::string id;
  LoadCallback loadCallback;
  ErrorCallback loadErrorCallback;
  PlayCallback playCallback;

  // Shows the loaded ad; the scene text is not used.
  void Play(PlayCallback callback, const std::string& scene);
  void Dispose();
};

class TovrimaSDK_AppLovinMAX : public engine::Component, public ISington {
  REDOUBT_CLASS(TovrimaSDK_AppLovinMAX, engine::Component)
 public:
  using Video = TovrimaSDK_AppLovinMax_VideoNative;
  using VideoType = TovrimaSDK_AppLovinMAXVideoType;

  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template staticField<&Self::receiver>("receiver");
    d.template field<&Self::adSDKInitComplete>("adSDKInitComplete");
    d.template field<&Self::videoMap>("videoMap");
    d.template method<&Self::Init>("Init");
    d.template method<&Self::LoadAd>("LoadAd");
    d.template method<&Self::LoadFullScreenVideo>("LoadFullScreenVideo");
    d.template method<&Self::LoadAwardFullScreenVideo>("LoadAwardFullScreenVideo");
    d.template method<&Self::LoadAwardVideo>("LoadAwardVideo");
    d.template method<&Self::LoadExpressFullScreenVideo>("LoadExpressFullScreenVideo");
    d.template method<&Self::LoadExpressAwardVideo>("LoadExpressAwardVideo");
    d.template method<&Self::RemoveAdFromMap>("RemoveAdFromMap");
    d.template method<&Self::OnAdLoadEvent>("OnAdLoadEvent");
    d.template method<&Self::OnAdLoadFailedEvent>("OnAdLoadFailedEvent");
    d.template method<&Self::OnAdFailedToDisplayEvent>("OnAdFailedToDisplayEvent");
    d.template method<&Self::OnAdDisplayedEvent>("OnAdDisplayedEvent");
    d.template method<&Self::OnAdClickedEvent>("OnAdClickedEvent");
    d.template method<&Self::OnAdHiddenEvent>("OnAdHiddenEvent");
    d.template method<&Self::OnAdRevenuePaidEvent>("OnAdRevenuePaidEvent");
    d.template method<&Self::OnAdReceivedRewardEvent>("OnAdReceivedRewardEvent");
  }

  static inline engine::StaticValue<std::string> receiver{"SDK_AppLovinMAX"};
  bool adSDKInitComplete = false;
  std::map<std::string, std::shared_ptr<Video>> videoMap;

  static TovrimaSDK_AppLovinMAX* instance();

  // Starts the network; finish runs once, on the frame loop, when it is ready.
  void Init(std::function<void()> finish);
  void LoadAd(const std::string& id, VideoType type, Video::LoadCallback callback, Video::ErrorCallback error);
  void LoadFullScreenVideo(const std::string& id, Video::LoadCallback callback, Video::ErrorCallback error);
  void LoadAwardFullScreenVideo(const std::string& id, Video::LoadCallback callback, Video::ErrorCallback error);
  // pid, rewardName, rewardAmount and extra are not used by this network.
  void LoadAwardVideo(const std::string& id, const std::string& pid, const std::string& rewardName, int rewardAmount,
                      const std::string& extra, Video::LoadCallback callback, Video::ErrorCallback error);
  void LoadExpressFullScreenVideo(const std::string& id, Video::LoadCallback callback, Video::ErrorCallback error);
  void LoadExpressAwardVideo(const std::string& id, const std::string& pid, const std::string& rewardName, int rewardAmount,
                             const std::string& extra, Video::LoadCallback callback, Video::ErrorCallback error);
  void RemoveAdFromMap(const std::string& id);

  // The network's events, on the frame loop.
  void OnAdLoadEvent(const std::string& id, const std::string& info);
  void OnAdLoadFailedEvent(const std::string& id, int code, const std::string& message);
  void OnAdFailedToDisplayEvent(const std::string& id, const std::string& message);
  void OnAdDisplayedEvent(const std::string& id, double revenue, const std::string& network);
  void OnAdClickedEvent(const std::string& id);
  void OnAdHiddenEvent(const std::string& id);
  void OnAdRevenuePaidEvent(const std::string& id);
  void OnAdReceivedRewardEvent(const std::string& id);

  // The revenue as the events carry it: the shortest text that reads back as the same number.
  static std::string RevenueText(double revenue);
  // Asks the network to show the unit's ad.
  void Show(const Video& video);

  void SingtonInit() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<Video> Find(const std::string& id);
  void PlayEvent(const std::string& id, const std::string& event);
  void OnInitialised();

  uint64_t number_ = 0;  // this wrapper's number for reports from the network's threads
  std::function<void()> finish_;
  bool starting_ = false;
  int destroyListener_ = -1;
};

}  // namespace redoubt
