// A camera: a drawing depth (higher draws later), a viewport rectangle in screen fractions ((0, 0, 1, 1)
// is the whole screen), a background colour, an optional off-screen target, and the hooks the
// renderer calls around its picture. A camera without a target draws to the screen.
//
// Hooks (host code only): after-render hooks run once the camera's picture is complete (its target
// holds it); post-process steps turn the picture into the final one (source → destination, where a
// null destination is the camera's own output). Frame loop only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/RenderTexture.h"

namespace engine {

class Camera : public Component {
  REDOUBT_CLASS(Camera, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::depth, &Self::SetDepth>("depth");
    d.template property<&Self::rect, &Self::SetRect>("rect");
    d.template field<&Self::backgroundColor>("backgroundColor");
    d.template property<&Self::targetTexture, &Self::SetTargetTexture>("targetTexture");
  }

  using AfterRender = std::function<void(Camera&)>;
  using PostProcess = std::function<void(const RenderTexture& source, RenderTexture* destination)>;

  float depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  Rect rect() const { return rect_; }
  void SetRect(Rect rect) { rect_ = rect; }
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  bool clearsBackground = true;
  const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> target) { target_ = std::move(target); }

  // Returns an id for RemoveAfterRender.
  int AddAfterRender(AfterRender hook);
  void RemoveAfterRender(int id);
  int AddPostProcess(PostProcess step);
  void RemovePostProcess(int id);

  // Renderer side.
  void NotifyRendered();
  bool hasPostProcess() const { return !postProcess_.empty(); }
  void RunPostProcess(const RenderTexture& source, RenderTexture* destination);
  // Enabled cameras of the current engine, in drawing order (depth, then enabling order).
  static std::vector<Camera*> allCameras();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class F>
  struct Hook {
    int id;
    F fn;
  };
  float depth_ = -1;
  Rect rect_{0, 0, 1, 1};
  std::shared_ptr<RenderTexture> target_;
  std::vector<Hook<AfterRender>> afterRender_;
  std::vector<Hook<PostProcess>> postProcess_;
  int nextHookId_ = 1;
};

}  // namespace engine
