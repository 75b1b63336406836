/*
 * Chains timed steps: PlayNext starts a Step, whose wait ends by calling PlayNext again until
 * `index_` reaches the list size.
 */
#include "animation/GuideImagePlayer.h"

namespace redoubt {

void GuideImagePlayer::OnEnable() {
  for (auto& go : playList)
    if (go) go->SetActive(false);
  if (AutoPlay) Play();
}

void GuideImagePlayer::Play() {
  index_ = -1;
  PlayNext();
}

void GuideImagePlayer::PlayNext() {
  ++index_;
  if (playList.empty() || index_ >= static_cast<int>(playList.size())) return;
  engine::TaskHandle previous = step_;
  step_ = StartTask(Step(index_));
  if (index_ == static_cast<int>(playList.size()) - 1 && PlayFinish) {
    // Called through a copy, so the callback may replace PlayFinish while it runs.
    auto finish = PlayFinish;
    finish();
  }
  // PlayNext may be running inside `previous` itself, so the new step is stored first.
  if (previous) StopTask(previous);
}

engine::FrameTask GuideImagePlayer::Step(int index) {
  auto at = static_cast<size_t>(index);
  if (auto& go = playList[at]) go->SetActive(true);
  if (at < delays.size()) delayTime = delays[at];
  co_await engine::WaitSeconds{delayTime};
  PlayNext();
}

}  // namespace redoubt
