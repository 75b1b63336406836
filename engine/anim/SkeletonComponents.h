// Skeletons on objects. SkeletonComponent owns a skeleton and its animation state made from a
// skeleton data asset; every frame it advances the state by the frame time × `timeScale`, poses the
// skeleton and fills its mesh (six UI vertices per region, in the object's space, `meshScale` units
// per skeleton unit).
//
//   SkeletonAnimation   in the scene (0.01 units per skeleton unit)
//   SkeletonGraphic     on the UI canvas (1 unit per skeleton unit); `color` tints it, and an update
//                       rate (SetFPS) other than 0 steps it in whole frames of that rate
//   BoneFollower        keeps its object on a bone of a skeleton on its parent object
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Weak.h"
#include "engine/anim/AnimationState.h"

namespace engine {

class SkeletonComponent : public Component {
  REDOUBT_CLASS(SkeletonComponent, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::timeScale>("timeScale");
    d.template method<&Self::Initialize>("Initialize");
  }

  std::shared_ptr<SkeletonData> skeletonDataAsset;
  std::string initialSkinName;       // empty: the default skin
  std::string startingAnimation;     // played looping when initialised, if set
  float timeScale = 1;
  float meshScale = 1;

  bool valid() const { return skeleton_ != nullptr; }
  // Builds the skeleton and state from the data asset (again when `overwrite`, or when not built yet).
  void Initialize(bool overwrite);
  Skeleton* skeleton() { return skeleton_.get(); }
  class AnimationState* state() { return state_.get(); }
  const std::vector<UIVertex>& mesh() const { return mesh_; }

  // Advances the state by `delta` seconds (times `timeScale`), poses and refills the mesh.
  void Advance(float delta);
  void Update() override;
  void Awake() override { Initialize(false); }

 protected:
  virtual Color Tint() const { return Color::white(); }

 private:
  std::unique_ptr<Skeleton> skeleton_;
  std::unique_ptr<class AnimationState> state_;
  std::vector<UIVertex> mesh_;
};

class SkeletonAnimation : public SkeletonComponent {
  REDOUBT_CLASS(SkeletonAnimation, SkeletonComponent)
 public:
  template <class D>
  static void Declare(D&) {}
  SkeletonAnimation() { meshScale = 0.01f; }
};

class SkeletonGraphic : public SkeletonComponent {
  REDOUBT_CLASS(SkeletonGraphic, SkeletonComponent)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::color>("color");
  }

  Color color = Color::white();
  float updateFps = 0;  // 0: every frame

  void Update() override;

 protected:
  Color Tint() const override { return color; }

 private:
  float pending_ = 0;
};

class BoneFollower : public Component {
  REDOUBT_CLASS(BoneFollower, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::boneName>("boneName");
  }

  Weak<SkeletonComponent> skeletonRenderer;
  std::string boneName;
  bool followBoneRotation = true;

  // Places the object on the bone now (also done after every frame's updates).
  void Follow();
  void LateUpdate() override { Follow(); }
};

}  // namespace engine
