// Skeletons on objects. Both skeleton components own a skeleton and its animation state made from a
// skeleton data asset; every frame they advance the state by the frame time × `timeScale`, pose the
// skeleton and fill their mesh (six UI vertices per region, in the object's space, `meshScale` units
// per skeleton unit).
//
//   SkeletonAnimation   in the scene (0.01 units per skeleton unit): a Renderer, so the render engine
//                       draws its mesh (world space, one part per atlas page) with its material and
//                       sorting like any other scene renderer
//   SkeletonGraphic     a UI graphic (1 unit per skeleton unit): the canvas draws its mesh, tinted by
//                       the graphic's colour; an update rate (updateFps) other than 0 steps it in whole
//                       frames of that rate
//   BoneFollower        keeps its object on a bone of a skeleton on its parent object
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Renderer.h"
#include "engine/Weak.h"
#include "engine/anim/AnimationState.h"
#include "engine/ui/Graphic.h"

namespace engine {

// What bone followers and controls need of a skeleton component, whichever its base.
class SkeletonSource {
 public:
  virtual ~SkeletonSource() = default;

  std::shared_ptr<SkeletonData> skeletonDataAsset;
  std::string initialSkinName;    // empty: the default skin
  std::string startingAnimation;  // played looping when initialised, if set
  float timeScale = 1;
  float meshScale = 1;

  bool valid() const { return skeleton_ != nullptr; }
  // Builds the skeleton and state from the data asset (again when `overwrite`, or when not built yet).
  void Initialize(bool overwrite);
  Skeleton* skeleton() { return skeleton_.get(); }
  AnimationState* state() { return state_.get(); }
  // The posed mesh, six vertices per region.
  const std::vector<UIVertex>& skeletonMesh() const { return mesh_; }
  // Advances the state by `delta` seconds (times `timeScale`), poses and refills the mesh.
  void Advance(float delta);

 protected:
  virtual Color Tint() const { return Color::white(); }
  virtual void MeshChanged() {}

 private:
  std::unique_ptr<Skeleton> skeleton_;
  std::unique_ptr<AnimationState> state_;
  std::vector<UIVertex> mesh_;
};

class SkeletonAnimation : public Renderer, public SkeletonSource {
  REDOUBT_CLASS(SkeletonAnimation, Renderer)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::timeScale>("timeScale");
    d.template method<&Self::Initialize>("Initialize");
  }
  SkeletonAnimation() { meshScale = 0.01f; }
  void Awake() override { Initialize(false); }
  void Update() override;

 protected:
  void MeshChanged() override { MarkMeshDirty(); }
  void PopulateMesh(SceneMesh& local) override;
};

class SkeletonGraphic : public Graphic, public SkeletonSource {
  REDOUBT_CLASS(SkeletonGraphic, Graphic)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::timeScale>("timeScale");
    d.template method<&Self::Initialize>("Initialize");
  }

  float updateFps = 0;  // 0: every frame

  void Awake() override;
  void Update() override;
  std::shared_ptr<Texture2D> mainTexture() const override;

 protected:
  Color Tint() const override { return color(); }
  void MeshChanged() override { SetVerticesDirty(); }
  void OnPopulateMesh(MeshBuilder& vh) override;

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

  Weak<Component> skeletonRenderer;  // a SkeletonAnimation or SkeletonGraphic
  std::string boneName;
  bool followBoneRotation = true;

  // Places the object on the bone now (also done after every frame's updates).
  void Follow();
  void LateUpdate() override { Follow(); }
};

}  // namespace engine
