// Canvases: where UI graphics are drawn. A root canvas (no enabled canvas above it) covers the
// screen (overlay or camera modes) or sits in the world; a nested canvas draws inline with its
// parent unless it overrides sorting, which makes it a draw-list entry of its own.
//
// A root screen canvas is laid out by the UI pass: its rect is the screen divided by the scale
// factor, so one canvas unit is scaleFactor screen pixels. CanvasScaler on the same object sets the
// scale factor from a reference resolution.
//
// Where each kind is drawn: an overlay canvas over everything on the screen, its world being screen
// pixels; a camera canvas (ScreenSpaceCamera with a `worldCamera`) in that camera's picture, laid on
// a plane `planeDistance` in front of it, turned with it and scaled so that it fills the camera's
// viewport (its rect is the viewport's pixels over the scale factor), so it sorts with the scene's
// graphics; a camera canvas without a camera is drawn as an overlay; a world-space canvas stands in
// the world and every camera draws it.
#pragma once

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Weak.h"
#include "engine/ui/DrawList.h"

namespace engine {

class CanvasScaler;

class Canvas : public Component {
  REDOUBT_CLASS(Canvas, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::renderModeNumber, &Self::SetRenderModeNumber>("renderMode");
    d.template property<&Self::sortingOrder, &Self::SetSortingOrder>("sortingOrder");
    d.template property<&Self::overrideSorting, &Self::SetOverrideSorting>("overrideSorting");
    d.template property<&Self::pixelPerfect, &Self::SetPixelPerfect>("pixelPerfect");
    d.template property<&Self::scaleFactor, &Self::SetScaleFactor>("scaleFactor");
    d.template field<&Self::referencePixelsPerUnit>("referencePixelsPerUnit");
    d.template field<&Self::worldCamera>("worldCamera");
    d.template property<&Self::isRootCanvas, nullptr>("isRootCanvas");
    d.template property<&Self::rootCanvas, nullptr>("rootCanvas");
  }

  RenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(RenderMode mode);
  int renderModeNumber() const { return static_cast<int>(renderMode_); }
  void SetRenderModeNumber(int mode) { SetRenderMode(static_cast<RenderMode>(mode < 0 || mode > 2 ? 0 : mode)); }
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order);
  bool overrideSorting() const { return overrideSorting_; }
  void SetOverrideSorting(bool value);
  bool pixelPerfect() const { return pixelPerfect_; }
  void SetPixelPerfect(bool value);
  float scaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float value);
  // Pixels per unit the text generator renders at (one canvas unit is this many screen pixels).
  float textPixelsPerUnit() const { return scaleFactor_; }

  float referencePixelsPerUnit = 100;  // sprite pixels per canvas unit at scale 1
  Weak<Camera> worldCamera;
  float planeDistance = 100;  // a camera canvas's distance in front of its camera
  // The camera a root canvas is laid before and drawn by (camera canvases with an enabled camera).
  Camera* viewCamera() const;

  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // A root canvas, or a nested one that overrides sorting: it has a draw-list entry of its own.
  bool isDrawRoot() const { return isRootCanvas() || overrideSorting_; }
  // The canvas whose draw-list entry this object's graphics go to.
  static Canvas* DrawRootOf(const GameObject& object);

  // Snaps a point of `space` to whole screen pixels (a no-op unless pixel-perfect on a screen canvas).
  Vector2 PixelAdjustPoint(Vector2 point, const Transform& space) const;
  Rect PixelAdjustRect(Rect rect, const Transform& space) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override;

 private:
  friend class UIFrame;
  // Lays a root screen canvas over the screen when the screen size or the scale changed.
  void RefreshRoot();
  // Stands the canvas on its camera's plane, scaled to fill the viewport of `pixels` pixels.
  void PlaceBefore(const Camera& camera, Vector2 pixels);

  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  int sortingOrder_ = 0;
  bool overrideSorting_ = false;
  bool pixelPerfect_ = false;
  float scaleFactor_ = 1;
  // What the root rect was last laid out for.
  int laidWidth_ = -1, laidHeight_ = -1;
  float laidScale_ = 0;
  int laidCamera_ = 0;  // instance id of the camera it was laid before (0: the screen)
  int order_ = 0;  // registration order, to keep equal sorting orders stable
  Weak<CanvasScaler> scaler_;
  float scaledFor_[7] = {};  // the scaler's inputs the scale factor was last computed from
};

// Sets the scale factor of the canvas on its object from the screen size.
class CanvasScaler : public Component {
  REDOUBT_CLASS(CanvasScaler, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::uiScaleMode>("uiScaleMode");
    d.template field<&Self::scaleFactor>("scaleFactor");
    d.template field<&Self::referenceResolution>("referenceResolution");
    d.template field<&Self::screenMatchMode>("screenMatchMode");
    d.template field<&Self::matchWidthOrHeight>("matchWidthOrHeight");
    d.template field<&Self::referencePixelsPerUnit>("referencePixelsPerUnit");
  }

  enum ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
  enum MatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  int uiScaleMode = ConstantPixelSize;
  float scaleFactor = 1;
  Vector2 referenceResolution{800, 600};
  int screenMatchMode = MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // 0 follows the width, 1 the height, in between blends (logarithmically)
  float referencePixelsPerUnit = 100;

  // The scale for a screen of this size.
  float ScaleFor(Vector2 screen) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
