// The scripts' narrow interface over a skeleton: play, sample, clear and time-scale animations,
// merge skins and attach objects to bones. SpineCtrl drives a UI skeleton graphic, SpineCtrl3D a
// skeleton in the scene.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Weak.h"
#include "engine/anim/SkeletonComponents.h"

namespace redoubt {

class SpineCtrl : public engine::Component {
  REDOUBT_CLASS(SpineCtrl, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::spine>("spine");
    d.template method<&Self::Init>("Init");
    d.template method<&Self::SetFPS>("SetFPS");
    d.template method<&Self::CombineSkin>("CombineSkin");
    d.template method<&Self::HasBone>("HasBone");
    d.template method<&Self::GetBoneFollower>("GetBoneFollower");
    d.template method<&Self::PlayAnim>("PlayAnim");
    d.template method<&Self::Sample>("Sample");
    d.template method<&Self::ClearAnim>("ClearAnim");
    d.template method<&Self::SetTimeScale>("SetTimeScale");
    d.template method<&Self::GetDuration>("GetDuration");
    d.template method<&Self::SetColor>("SetColor");
  }

  engine::Weak<engine::SkeletonGraphic> spine;

  // Re-initialises the graphic from its data, once per component.
  void Init();
  void SetFPS(float fps);
  // A skin "combined" of the listed skins that exist, made the skeleton's, slots reset.
  void CombineSkin(const std::vector<std::string>& skinNames);
  bool HasBone(const std::string& name);
  // The follower of that bone on a child object named after it (made once), or null.
  engine::BoneFollower* GetBoneFollower(const std::string& name);
  std::shared_ptr<engine::TrackEntry> PlayAnim(const std::string& name, bool loop);
  // Shows the pose at the fraction t of the animation, frozen there.
  void Sample(const std::string& name, float t);
  void ClearAnim();
  void SetTimeScale(float scale);
  float GetDuration(const std::string& name);
  void SetColor(engine::Color color);

 private:
  // The initialised graphic, or null (logged) when there is none.
  engine::SkeletonGraphic* Ready();
  bool initialised_ = false;
  std::map<std::string, engine::Weak<engine::BoneFollower>, std::less<>> followers_;
};

class SpineCtrl3D : public engine::Component {
  REDOUBT_CLASS(SpineCtrl3D, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::spine>("spine");
    d.template method<&Self::PlayAnim>("PlayAnim");
    d.template method<&Self::Sample>("Sample");
    d.template method<&Self::ClearAnim>("ClearAnim");
    d.template method<&Self::SetTimeScale>("SetTimeScale");
    d.template method<&Self::GetDuration>("GetDuration");
  }

  engine::Weak<engine::SkeletonAnimation> spine;

  // The entry playing, or null (the error logged) when it cannot play.
  std::shared_ptr<engine::TrackEntry> PlayAnim(const std::string& name, bool loop);
  void Sample(const std::string& name, float t);
  void ClearAnim();
  void SetTimeScale(float scale);
  // The animation's duration from the skeleton data (0 for an unknown name); nothing starts.
  float GetDuration(const std::string& name);

  void Start() override;

 private:
  engine::SkeletonAnimation* Ready();
};

}  // namespace redoubt
