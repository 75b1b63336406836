/*
 * Simulates video playback as a small state machine that Update moves by at most one state per
 * call. Play either starts at once or leaves a request that Update honours when preparation ends.
 */
#include "engine/VideoPlayer.h"

#include <algorithm>

#include "engine/Engine.h"

namespace engine {

void VideoPlayer::Prepare() {
  if (state_ == State::NotReady && !url.empty()) state_ = State::Preparing;
}

void VideoPlayer::SetDirectAudioVolume(int track, float volume) {
  if (track == 0) volume_ = std::clamp(volume, 0.f, 1.f);
}

void VideoPlayer::StartPlaying() {
  state_ = State::Playing;
  time_ = 0;
  if (volumeOnPlay) SetDirectAudioVolume(0, volumeOnPlay());
}

// Calling this while already playing restarts from 0. Without a url the request stays pending
// until Update finds one.
void VideoPlayer::Play() {
  if (isPrepared()) {
    StartPlaying();
    return;
  }
  playWhenReady_ = true;
  Prepare();
}

void VideoPlayer::Stop() {
  if (state_ == State::Playing) state_ = State::Ready;
  // Cancels a start still waiting for preparation; the preparation itself carries on and still
  // reports completion.
  playWhenReady_ = false;
  time_ = 0;
}

void VideoPlayer::OnEnable() { Prepare(); }

void VideoPlayer::Update() {
  if (state_ == State::NotReady) {
    Prepare();  // a url given after the player was enabled
    return;
  }
  if (state_ == State::Preparing) {
    state_ = State::Ready;
    if (playWhenReady_) {
      playWhenReady_ = false;
      // Starts before the handler runs, so prepareCompleted already sees isPlaying. The clock
      // first advances on the next Update.
      StartPlaying();
    }
    if (EventHandler handler = prepareCompleted) handler(this);  // a copy: the handler may replace itself
    return;
  }
  if (state_ != State::Playing) return;
  time_ += Time::deltaTime();
  if (time_ >= length) {
    time_ = length;
    // Set before the handler is called, so that a handler calling Play to loop is not overwritten.
    state_ = State::Ready;
    if (EventHandler handler = loopPointReached) handler(this);
  }
}

}  // namespace engine
