#include "engine/render/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

namespace engine::render {
namespace {

[[noreturn]] void Fail(const char* step) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
  throw std::runtime_error(std::string("headless GL: ") + step + " failed (EGL error " + code + ")");
}

bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  size_t n = std::strlen(name);
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + n, name))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// The software rasteriser records each frame's commands in blocks it frees once the frame is drawn
// (about a megabyte for a full UI screen at phone size). By default the C library hands the freed top
// of its heap back to the system every time and the next frame faults each page in again, which was
// half the time spent recording such a frame. Up to 32 MB of freed heap is kept for reuse instead.
void KeepFrameMemory() { mallopt(M_TRIM_THRESHOLD, 32 << 20); }

}  // namespace

void GlContext::PinDriver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        for (std::string_view part : {"mesa", "dri", "gallium", "LLVM", "glapi", "EGL", "GLES"})
          if (name.find(part) != std::string_view::npos) {
            dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);  // a reference never given back
            break;
          }
        return 0;
      },
      nullptr);
}

std::string GlContext::description() const {
  auto text = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return text(GL_RENDERER) + ", " + text(GL_VERSION);
}

HeadlessContext::HeadlessContext() {
  KeepFrameMemory();
  // A surfaceless display needs no X, Wayland or GPU device: Mesa's software rasteriser serves it.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  EGLDisplay display = EGL_NO_DISPLAY;
  if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY) Fail("eglGetDisplay");
  if (!eglInitialize(display, nullptr, nullptr)) Fail("eglInitialize");
  display_ = display;

  bool surfaceless = HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                     surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                     EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) Fail("eglChooseConfig");
  if (!eglBindAPI(EGL_OPENGL_ES_API)) Fail("eglBindAPI");
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context_ == EGL_NO_CONTEXT) Fail("eglCreateContext");
  if (!surfaceless) {
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display, config, pbufferAttributes);
    if (surface_ == EGL_NO_SURFACE) Fail("eglCreatePbufferSurface");
  }
  MakeCurrent();
  PinDriver();
}

HeadlessContext::~HeadlessContext() {
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_) eglDestroySurface(display_, surface_);
  if (context_) eglDestroyContext(display_, context_);
  eglTerminate(display_);
}

void HeadlessContext::MakeCurrent() {
  EGLSurface surface = surface_ ? surface_ : EGL_NO_SURFACE;
  if (!eglMakeCurrent(display_, surface, surface, context_)) Fail("eglMakeCurrent");
}

}  // namespace engine::render

// The GL driver keeps some allocations for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa\nleak:libgallium\nleak:swrast_dri\nleak:libLLVM\nleak:libglapi\nleak:libGLESv2\nleak:libEGL\n"
         "leak:libdrm\nleak:libSDL2\n";
}
