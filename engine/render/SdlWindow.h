// A desktop window through SDL2 with a GLES 3.0 context, whose events feed the engine: mouse
// (position, buttons as Mouse0..2 keys), touches, keys, typed text, and the window's size as Screen's.
// SDL's coordinates count from the top; the engine's from the bottom, so y is turned over here.
//
// Frame loop only (the thread that made it).
#pragma once

#include <string>

#include "engine/Input.h"
#include "engine/render/GlContext.h"

namespace engine::render {

class SdlWindow final : public GlContext {
 public:
  // Opens the window and sets Screen to its drawable size; throws std::runtime_error with SDL's
  // error when there is no video device or no GLES 3 context.
  SdlWindow(const std::string& title, int width, int height);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  void MakeCurrent() override;
  void Present() override;
  bool hasDrawable() const override { return true; }

  // Feeds every waiting event to `input` and Screen; false once the window was asked to close.
  bool PumpEvents(Input& input);
  // The video driver SDL chose ("x11", "wayland", "offscreen", ...).
  std::string driver() const;

 private:
  void SyncSize();
  void* window_ = nullptr;
  void* context_ = nullptr;
  int height_ = 0;
};

}  // namespace engine::render
