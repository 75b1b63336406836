// A camera: a drawing depth (higher draws later), a viewport rectangle in screen fractions ((0, 0, 1, 1)
// is the whole screen), a background colour, an optional off-screen target, and the hooks the
// renderer calls around its picture. A camera without a target draws to the screen.
//
// Where it looks from: its transform (it looks along its +z, y up); how it projects: perspective
// with a vertical field of view, or orthographic with a half height. Screen points are in pixels,
// origin at the lower-left corner; their z is the distance along the camera's forward axis.
// `Camera.main` is the first enabled camera whose object is named "Main Camera", else the first
// enabled camera.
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

struct Ray {
  Vector3 origin, direction;  // direction is unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
  REDOUBT_CLASS(Camera, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::depth, &Self::SetDepth>("depth");
    d.template property<&Self::rect, &Self::SetRect>("rect");
    d.template field<&Self::backgroundColor>("backgroundColor");
    d.template property<&Self::targetTexture, &Self::SetTargetTexture>("targetTexture");
    d.template property<&Self::pixelRect, nullptr>("pixelRect");
    d.template property<&Self::main, nullptr>("main");
    d.template field<&Self::fieldOfView>("fieldOfView");
    d.template field<&Self::orthographic>("orthographic");
    d.template field<&Self::orthographicSize>("orthographicSize");
    d.template field<&Self::nearClipPlane>("nearClipPlane");
    d.template field<&Self::farClipPlane>("farClipPlane");
    d.template property<&Self::aspect, nullptr>("aspect");
    d.template method<&Self::WorldToScreenPoint>("WorldToScreenPoint");
    d.template method<&Self::ScreenToWorldPoint>("ScreenToWorldPoint");
    d.template method<&Self::WorldToViewportPoint>("WorldToViewportPoint");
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

  // The viewport in pixels of what the camera draws into: its target, else the screen.
  Rect pixelRect() const;
  float aspect() const;
  float fieldOfView = 60;  // vertical, degrees
  bool orthographic = false;
  float orthographicSize = 5;  // half the viewport's height in world units
  float nearClipPlane = 0.3f, farClipPlane = 1000;
  // World point → screen pixels, z = distance in front of the camera.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // Screen pixels with z = distance in front of the camera → world point.
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // World point → viewport fractions (0..1 across the viewport), z = distance.
  Vector3 WorldToViewportPoint(Vector3 world) const;
  // The ray from the near plane through a screen point.
  Ray ScreenPointToRay(Vector2 screen) const;
  static Camera* main();

  // World → camera space (x right, y up, z forward) and camera space → GL clip space (x and y
  // −1..1 across the viewport, depth −1..1 from the near to the far plane); their product maps world
  // points onto the viewport exactly as WorldToScreenPoint does.
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 projectionMatrix() const;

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
  // Half the viewport's extent in camera space at a distance.
  Vector2 HalfExtentAt(float distance) const;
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
