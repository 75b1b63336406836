// Where GLES 3.0 calls go: a context made current on the frame-loop thread, and the drawable the
// screen is. HeadlessContext has no drawable at all (EGL on a surfaceless display, or a 1 × 1
// pbuffer where that is missing): the renderer then keeps the screen in an off-screen target.
#pragma once

#include <memory>
#include <string>

namespace engine::render {

class GlContext {
 public:
  // Keeps the GL driver's libraries loaded for the life of the process, once a context exists. Drivers
  // are unloaded when their display goes, and allocations they keep for the process would then show
  // as leaks nobody can name; kept, the leak checker knows them as the driver's (see GlContext.cpp).
  static void PinDriver();

  virtual ~GlContext() = default;
  virtual void MakeCurrent() = 0;
  // Shows the finished frame (a window swaps its buffers; headless does nothing).
  virtual void Present() = 0;
  // True when the screen is the default framebuffer of a drawable (a window).
  virtual bool hasDrawable() const = 0;
  // GL_RENDERER and GL_VERSION, for logs and reports.
  std::string description() const;
};

class HeadlessContext final : public GlContext {
 public:
  // Throws std::runtime_error naming the EGL step that failed.
  HeadlessContext();
  ~HeadlessContext() override;
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  void MakeCurrent() override;
  void Present() override {}
  bool hasDrawable() const override { return false; }

 private:
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;  // the pbuffer fallback only
};

}  // namespace engine::render
