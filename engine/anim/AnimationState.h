// Plays animations of skeleton data on tracks. Each Apply starts from the setup pose (setup-pose
// blending), then applies the tracks in order; a track that was given a new animation with a mix
// duration crossfades from the old one over that time (at a fraction a of the mix, the old animation
// is applied with weight 1 − a over the setup pose, then the new one with weight a). The empty animation has no timelines: set
// with mix 0 it returns the skeleton to its setup pose at once.
//
//   state.SetAnimation(0, "walk", true);
//   state.Update(dt);          // advances every track by dt × state timeScale × entry timeScale
//   state.Apply(skeleton);     // poses the skeleton
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/ClassDecl.h"
#include "engine/anim/Skeleton.h"

namespace engine {

class TrackEntry {
  REDOUBT_PLAIN_CLASS(TrackEntry)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::loop>("loop");
    d.template field<&Self::timeScale>("timeScale");
    d.template field<&Self::trackTime>("trackTime");
    d.template field<&Self::mixDuration>("mixDuration");
    d.template property<&Self::animationName, nullptr>("animationName");
    d.template property<&Self::animationEnd, nullptr>("animationEnd");
    d.template property<&Self::IsComplete, nullptr>("isComplete");
  }

  const AnimationData* animation = nullptr;  // null: the empty animation
  bool loop = false;
  float timeScale = 1;
  float trackTime = 0;
  float mixDuration = 0;
  float mixTime = 0;
  std::shared_ptr<TrackEntry> mixingFrom;

  std::string animationName() const;
  float animationEnd() const { return animation ? animation->duration : 0; }
  // A non-looping entry has played to its end (a looping one once through).
  bool IsComplete() const { return trackTime >= animationEnd(); }
  // The animation's own time at the entry's track time (wrapped when looping).
  float AnimationTime() const;
};

class AnimationState {
 public:
  explicit AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

  float timeScale = 1;

  // Null (and nothing changes) when the data has no such animation.
  std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view name, bool loop);
  std::shared_ptr<TrackEntry> SetEmptyAnimation(int track, float mixDuration);
  std::shared_ptr<TrackEntry> GetCurrent(int track) const;
  void ClearTracks() { tracks_.clear(); }

  void Update(float delta);
  void Apply(Skeleton& skeleton) const;

 private:
  std::shared_ptr<TrackEntry> Replace(int track, std::shared_ptr<TrackEntry> entry);

  std::shared_ptr<const SkeletonData> data_;
  std::vector<std::shared_ptr<TrackEntry>> tracks_;
};

// Applies one animation at `time` with weight `alpha` over the skeleton's current pose.
void ApplyAnimation(const AnimationData& animation, Skeleton& skeleton, float time, float alpha);

}  // namespace engine
