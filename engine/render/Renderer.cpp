/*
 * Draws cameras, UI canvases and blits through GLES 3.0. Draw gathers triangles in pending_ for as
 * long as program, material, picture, clip and view stay the same; Flush hands them to Submit,
 * which sets the GL state and issues one draw call. Whatever changes the target, viewport or view
 * flushes first, because Submit reads those as they stand at that moment. Textures and render
 * targets get their GPU copies on first use, kept in the picture's own slot and marked with this
 * renderer's token. RenderFrame runs a whole frame: cameras, then overlay canvases, then the
 * immediate-mode GUI, then Present.
 */
#include "engine/render/Renderer.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/ui/UIFrame.h"

namespace engine::render {

// The GPU copies hung on engine pictures. They hold the renderer's token weakly: a copy that outlives
// its renderer (or belongs to an earlier one) is neither used nor freed through a dead context.
namespace {

struct GpuTexture {
  std::weak_ptr<int> owner;
  GLuint id = 0;
  int width = 0, height = 0;
  bool opaque = false;  // every pixel's alpha is 1
  ~GpuTexture() {
    if (!owner.expired()) glDeleteTextures(1, &id);
  }
};

// The GL objects behind one render texture; depth stays 0 when the target asked for no depth
// buffer.
struct GpuTarget {
  std::weak_ptr<int> owner;
  GLuint framebuffer = 0, color = 0, depth = 0;
  ~GpuTarget() {
    if (owner.expired()) return;
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
  }
};

// `format` is GL_RGBA (stored as RGBA8) or GL_BGRA_EXT (stored in that order).
GLuint NewTexture(int width, int height, const void* pixels, GLenum format = GL_RGBA) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A BGRA texture takes the same unsized name as internal format and as pixel format, while RGBA
  // gets the sized GL_RGBA8.
  GLint internalFormat = format == GL_RGBA ? GL_RGBA8 : static_cast<GLint>(format);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  // GL's default minifying filter expects mipmaps; with only level 0 present the texture would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps linear filtering at an edge from mixing in texels of the opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

// The colour layout for render targets. Mesa's software rasteriser keeps its pictures in BGRA order
// and draws into such a target without reordering every pixel it blends (a UI frame there costs a
// tenth less); where a BGRA target cannot be drawn into, RGBA it is. Read-back asks for RGBA either
// way, so the engine sees the same bytes.
GLenum PreferredTargetFormat() {
  // Empties the error queue first, so that an error left by earlier calls is not taken for a
  // failure of the probe below.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  bool bgra = false;
  for (GLint i = 0; i < count && !bgra; ++i) {
    const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    bgra = name && std::string_view(name) == "GL_EXT_texture_format_BGRA8888";
  }
  if (!bgra) return GL_RGBA;
  GLuint texture = NewTexture(1, 1, nullptr, GL_BGRA_EXT), framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  // Two ways to fail: a GL error while making or attaching the texture, or a framebuffer that
  // reports itself incomplete.
  bool complete = glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
  return complete ? GL_BGRA_EXT : GL_RGBA;
}

// Whether every pixel of the rectangle has alpha 1.
bool Opaque(const Texture2D& texture, int x0, int y0, int width, int height) {
  const uint8_t* pixels = texture.pixels().data();
  for (int y = y0; y < y0 + height; ++y) {
    // Four bytes a pixel, rows packed without gaps: in a texture 10 wide, x0 = 2 and y = 3 start
    // at byte (3 * 10 + 2) * 4 = 128. The rectangle must lie inside the texture, as nothing here
    // clamps it.
    const uint8_t* row = pixels + (static_cast<size_t>(y) * static_cast<size_t>(texture.width()) + static_cast<size_t>(x0)) * 4;
    for (int x = 0; x < width; ++x)
      if (row[x * 4 + 3] != 255) return false;
  }
  return true;
}

bool Opaque(std::span<const Vertex> vertices) {
  return std::all_of(vertices.begin(), vertices.end(), [](const Vertex& v) { return v.color.a == 255; });
}

// The GPU copy in `slot` if this renderer made it, else null. The slot is untyped, so T must be
// what is stored there: GpuTexture for textures, GpuTarget for render textures. An expired owner
// locks to null and so never equals a live token.
template <class T>
T* OwnedCopy(std::shared_ptr<void>& slot, const std::shared_ptr<int>& token) {
  auto* copy = static_cast<T*>(slot.get());
  if (copy && copy->owner.lock() == token) return copy;
  return nullptr;
}

}  // namespace

Renderer::Renderer(GlContext& context) : context_(context), token_(std::make_shared<int>(0)) {
  context_.MakeCurrent();
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  // Must be bound before the attribute pointers are set: each pointer records the buffer bound at
  // that moment, and the vertex array keeps it for Submit.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
  auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  // Normalised, so a colour byte of 255 reaches the shader as 1.0.
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Vertex, color)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, u0)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, u1)));
  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = NewTexture(1, 1, white);
  targetFormat_ = PreferredTargetFormat();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  GraphicsDevice::Install(this);
  SyncScreen();
}

Renderer::~Renderer() {
  // Another renderer may have been installed since; that one is left in place.
  if (GraphicsDevice::Current() == this) GraphicsDevice::Install(nullptr);
  context_.MakeCurrent();
  // The screen and the pooled targets go while the token still lives, so that GPU copies destroyed
  // here still delete their GL objects. After token_.reset() their destructors would skip that.
  screen_.reset();
  RenderTexture::ClearTemporaryPool();
  token_.reset();  // copies still hung on live pictures are given up with the context
  glDeleteTextures(1, &white_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
}

// The hook may outlive the renderer, so it carries a weak token and touches `this` only while the
// token lives.
void Renderer::AttachTo(Engine& engine) {
  std::weak_ptr<int> alive = token_;
  engine.AddRenderHook([this, alive] {
    if (!alive.expired()) RenderFrame();
  });
}

// ---- targets ----

void Renderer::SyncScreen() {
  // A screen of size 0 counts as 1 × 1, so the off-screen target never has an empty side. With a
  // drawable, screen_ stays null and Bind falls back to framebuffer 0.
  int w = std::max(Screen::width(), 1), h = std::max(Screen::height(), 1);
  if (context_.hasDrawable()) return;
  if (!screen_ || screen_->width() != w || screen_->height() != h) screen_ = RenderTexture::Create(w, h);
}

// The framebuffer of `target`, built on first use or when the stored copy belongs to another
// renderer. The new copy replaces whatever the slot held.
unsigned Renderer::TargetFramebuffer(const RenderTexture& target) {
  if (auto* copy = OwnedCopy<GpuTarget>(target.gpuCopy(), token_)) return copy->framebuffer;
  auto copy = std::make_shared<GpuTarget>();
  copy->owner = token_;
  copy->color = NewTexture(target.width(), target.height(), nullptr, targetFormat_);
  glGenFramebuffers(1, &copy->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, copy->framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy->color, 0);
  if (target.depth() > 0) {
    glGenRenderbuffers(1, &copy->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, copy->depth);
    // Storage format and attachment point must agree: a depth of 16 gets a plain 16-bit depth
    // buffer, 24 gets 24 bits plus stencil on the combined attachment.
    glRenderbufferStorage(GL_RENDERBUFFER, target.depth() > 16 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16,
                          target.width(), target.height());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, target.depth() > 16 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, copy->depth);
  }
  // Read out before the move, which leaves `copy` empty.
  GLuint fb = copy->framebuffer;
  target.gpuCopy() = std::move(copy);
  return fb;
}

unsigned Renderer::TargetColor(const RenderTexture& target) {
  // Called for its effect: afterwards the slot surely holds a GpuTarget of this renderer, so the
  // cast below cannot meet null.
  TargetFramebuffer(target);
  return static_cast<GpuTarget*>(target.gpuCopy().get())->color;
}

// Makes `target` the drawing surface; null means the off-screen screen if there is one, else the
// window's framebuffer. Viewport and view are reset to the whole target in pixels, so a caller
// wanting another viewport or a camera view sets it after this.
void Renderer::Bind(RenderTexture* target) {
  Flush();
  if (!target && screen_) target = screen_.get();
  if (target) {
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer(*target));
    targetWidth_ = target->width();
    targetHeight_ = target->height();
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    targetWidth_ = std::max(Screen::width(), 1);
    targetHeight_ = std::max(Screen::height(), 1);
  }
  SetViewport({0, 0, targetWidth_, targetHeight_});
}

void Renderer::SetViewport(Viewport viewport) {
  Flush();
  viewport_ = viewport;
  // At least one pixel each way, since SetPixelView divides by these sizes.
  viewport_.width = std::max(viewport_.width, 1);
  viewport_.height = std::max(viewport_.height, 1);
  glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
  SetPixelView();
}

void Renderer::SetView(const Matrix4x4& toClip) {
  // Pending vertices were meant for the old matrix and Submit uses toClip_ as it is, so they must
  // go out before it is replaced.
  Flush();
  toClip_ = toClip;
  ++viewSerial_;
}

void Renderer::SetPixelView() {
  // Viewport pixels (origin bottom left) → clip space −1..1; z does not matter (depth 0).
  float w = static_cast<float>(viewport_.width), h = static_cast<float>(viewport_.height);
  Matrix4x4 m;
  // Column-major: m[0] and m[5] scale, m[12] and m[13] shift. With a viewport 200 wide, x = 0 maps
  // to -1, x = 100 to 0 and x = 200 to 1.
  m.m[0] = 2 / w;
  m.m[5] = 2 / h;
  m.m[10] = 0;
  m.m[12] = -1;
  m.m[13] = -1;
  SetView(m);
  // Tells CanvasClip that canvas coordinates are already viewport pixels and need no projection.
  pixelView_ = true;
}

void Renderer::SetCameraView(const Camera& camera) {
  SetView(camera.projectionMatrix() * camera.worldToCameraMatrix());
  pixelView_ = false;
}

void Renderer::Begin(RenderTexture* target, std::optional<Color> clear) {
  // Before Bind, so that a null target gets a screen of the current size.
  SyncScreen();
  Bind(target);
  if (clear) {
    // glClear obeys the scissor, and an earlier clipped batch may have left it on; the whole
    // target is to be cleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clear->r, clear->g, clear->b, clear->a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
}

// ---- textures ----

unsigned Renderer::TextureId(const Texture2D& texture, bool* opaque) {
  // A texture without pixels is drawn as the white picture, which counts as opaque.
  if (texture.width() == 0 || texture.height() == 0) {
    if (opaque) *opaque = true;
    return white_;
  }
  auto* copy = OwnedCopy<GpuTexture>(texture.gpuCopy(), token_);
  auto& mutableTexture = const_cast<Texture2D&>(texture);  // only its change marks are taken
  if (!copy || copy->width != texture.width() || copy->height != texture.height()) {
    // The upload below covers every pixel, so marks gathered so far are taken and dropped;
    // otherwise the next call would send the same pixels again.
    mutableTexture.TakeChanges();
    auto fresh = std::make_shared<GpuTexture>();
    fresh->owner = token_;
    fresh->width = texture.width();
    fresh->height = texture.height();
    fresh->id = NewTexture(texture.width(), texture.height(), texture.pixels().data());
    fresh->opaque = Opaque(texture, 0, 0, texture.width(), texture.height());
    ++stats_.fullUploads;
    copy = fresh.get();
    texture.gpuCopy() = std::move(fresh);
    if (opaque) *opaque = copy->opaque;
    return copy->id;
  }
  Texture2D::PendingChanges changes = mutableTexture.TakeChanges();
  // Updated parts can only take opacity away; what they give back counts at the next whole upload.
  if (changes.whole) copy->opaque = Opaque(texture, 0, 0, texture.width(), texture.height());
  // Once opacity is lost the scan is skipped. A copy wrongly held to be translucent costs some
  // blending but looks the same.
  for (const auto& r : changes.regions) copy->opaque = copy->opaque && Opaque(texture, r.x, r.y, r.width, r.height);
  if (opaque) *opaque = copy->opaque;
  if (!changes.whole && changes.regions.empty()) return copy->id;
  glBindTexture(GL_TEXTURE_2D, copy->id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (changes.whole) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                    texture.pixels().data());
    ++stats_.fullUploads;
    return copy->id;
  }
  // Lets GL pick a rectangle out of the full pixel array. In a texture 256 wide, a region at (10,
  // 20) is read from pixel 20 * 256 + 10 = 5130 on, and each further row starts 256 pixels later.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, texture.width());
  for (const auto& r : changes.regions) {
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, r.x);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, r.y);
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, texture.pixels().data());
    ++stats_.regionUploads;
  }
  // Unpack settings belong to the context, not to the texture; left in place they would skew the
  // next whole upload, here or in NewTexture.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  return copy->id;
}

// ---- drawing ----

void Renderer::Draw(const DrawItem& item) {
  if (item.vertices.empty()) return;
  static const std::vector<std::string> kNoKeywords;
  std::vector<std::string> keywords = item.material ? item.material->shaderKeywords() : kNoKeywords;
  const Program& program =
      shaders_.Variant(item.material ? std::string_view(item.material->shaderName()) : ShaderLibrary::kFallback, keywords);
  Batch next{&program, item.material, white_, item.clip, true, viewSerial_};
  bool opaquePicture = true;  // the white picture
  // The first source present wins: the item's texture, its render target, the material's _MainTex,
  // then white. A render target's alpha is not tracked, so it always counts as translucent.
  if (item.texture) next.mainTexture = TextureId(*item.texture, &opaquePicture);
  else if (item.picture) next.mainTexture = TargetColor(*item.picture), opaquePicture = false;
  else if (item.material)
    if (auto t = item.material->GetTexture("_MainTex")) next.mainTexture = TextureId(*t, &opaquePicture);
  // Blending is dropped only if the picture, the program and all vertex colours together guarantee
  // alpha 1; a single vertex with alpha 254 keeps it on.
  next.blend = !(opaquePicture && program.alphaOfTextureAndColor() && Opaque(item.vertices));
  if (!pending_.empty() && (next.program != batch_.program || next.material != batch_.material ||
                            next.mainTexture != batch_.mainTexture || next.clip != batch_.clip || next.view != batch_.view))
    Flush();
  // Opacity never splits a batch: one translucent item makes the whole batch blend.
  if (!pending_.empty()) next.blend = next.blend || batch_.blend;
  batch_ = next;
  // Vertices are copied, so callers may reuse their buffer at once. The material is only pointed
  // to, and its properties are read in Submit, so it must live until the batch is flushed.
  pending_.insert(pending_.end(), item.vertices.begin(), item.vertices.end());
}

// Sends what Draw has gathered. batch_ means something only while pending_ holds vertices;
// clearing keeps the capacity for the next batch.
void Renderer::Flush() {
  if (pending_.empty()) return;
  Submit(batch_, pending_);
  pending_.clear();
}

void Renderer::Submit(const Batch& batch, std::span<const Vertex> vertices) {
  const Program& program = *batch.program;
  glUseProgram(program.id());
  // Despite the uniform's name this is the viewport's size, which is smaller than the target when
  // a camera covers only part of it.
  glUniform2f(program.Uniform("u_targetSize"), static_cast<float>(viewport_.width), static_cast<float>(viewport_.height));
  glUniformMatrix4fv(program.Uniform("u_matrix"), 1, GL_FALSE, toClip_.m);
  if (batch.material) {
    for (const auto& [name, value] : batch.material->properties()) {
      int location = program.Uniform(name);
      // The shader variant has no use for this property. Values of a kind not listed below set
      // nothing here.
      if (location < 0) continue;
      if (auto* f = std::get_if<float>(&value)) glUniform1f(location, *f);
      else if (auto* c = std::get_if<Color>(&value)) glUniform4f(location, c->r, c->g, c->b, c->a);
      else if (auto* v = std::get_if<Vector4>(&value)) glUniform4f(location, v->x, v->y, v->z, v->w);
    }
  }
  // Uploads bind on the active unit, so every picture is made current first and bound after.
  const auto& samplers = program.samplers();
  // One entry per texture unit; GLES 3.0 promises a fragment shader at least 16. Samplers beyond
  // that many are left alone.
  GLuint ids[16] = {};
  size_t units = std::min(samplers.size(), std::size(ids));
  for (size_t unit = 0; unit < units; ++unit) {
    // White is the default, so a sampler the material gives no texture for multiplies by 1 instead
    // of reading whatever was bound before.
    ids[unit] = white_;
    if (samplers[unit] == "_MainTex") ids[unit] = batch.mainTexture;
    else if (batch.material)
      if (auto t = batch.material->GetTexture(samplers[unit])) ids[unit] = TextureId(*t);
  }
  for (size_t unit = 0; unit < units; ++unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, ids[unit]);
  }
  // Back to unit 0, where TextureId and NewTexture bind their uploads.
  glActiveTexture(GL_TEXTURE0);
  if (batch.clip) {
    glEnable(GL_SCISSOR_TEST);
    // Clips count from the viewport's corner but glScissor from the target's: clip x 20 in a
    // viewport at x 100 becomes 120. A negative size would be a GL error, hence the floor of 0.
    glScissor(viewport_.x + batch.clip->x, viewport_.y + batch.clip->y, std::max(batch.clip->width, 0),
              std::max(batch.clip->height, 0));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  if (!batch.blend) glDisable(GL_BLEND), ++stats_.unblendedDraws;
  else glEnable(GL_BLEND);
  // Colour is weighted by source alpha, but alpha itself is added in full so that coverage builds
  // up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where the colour's factors would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Replaces the whole buffer store, so the driver can hand out fresh memory instead of waiting
  // for an earlier draw still reading the old one.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  ++stats_.drawCalls;
}

// ---- frames, read-back, blits ----

void Renderer::RenderCamera(Camera& camera) {
  RenderTexture* output = camera.targetTexture().get();
  std::shared_ptr<RenderTexture> staging;
  // With a post-process the camera draws into a temporary the size of its output, which
  // RunPostProcess then carries over to the real one.
  if (camera.hasPostProcess()) {
    int w = output ? output->width() : (screen_ ? screen_->width() : std::max(Screen::width(), 1));
    int h = output ? output->height() : (screen_ ? screen_->height() : std::max(Screen::height(), 1));
    staging = RenderTexture::GetTemporary(w, h, 0);
  }
  Begin(staging ? staging.get() : output);
  Rect r = camera.pixelRect();
  auto x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
  // The edges are rounded, not the size, so adjoining cameras share an edge. From 10.4 with width
  // 10.4 the edges are 10 and 21, width 11; rounding the width alone would give 10 and leave a
  // column bare before a neighbour starting at 20.8.
  Viewport viewport{x0, y0, static_cast<int>(std::lround(r.x + r.width)) - x0, static_cast<int>(std::lround(r.y + r.height)) - y0};
  if (viewport.width <= 0 || viewport.height <= 0) return;  // an empty viewport shows nothing
  SetViewport(viewport);
  if (camera.clearsBackground) {
    // Only the viewport is cleared (a shaken camera's rectangle leaves the rest alone).
    const Color& c = camera.backgroundColor;
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  // A drawer may destroy the camera, so it is checked before each call and again before the camera
  // is used below.
  Weak<Camera> alive(&camera);
  for (size_t i = 0; i < drawers_.size() && alive; ++i) drawers_[i](*this, camera);
  if (!alive) return;
  DrawScene(camera);
  End();
  if (staging) {
    camera.RunPostProcess(*staging, output);
    RenderTexture::ReleaseTemporary(staging);
  }
  // The post-process may have destroyed the camera too.
  if (alive) camera.NotifyRendered();
}

void Renderer::RenderFrame() {
  context_.MakeCurrent();
  SyncScreen();
  auto cameras = Camera::allCameras();
  // A snapshot of weak references: rendering one camera may destroy another, which is then
  // skipped, and a camera added meanwhile waits for the next frame.
  std::vector<Weak<Camera>> order(cameras.begin(), cameras.end());
  for (auto& camera : order)
    if (camera) RenderCamera(*camera);
  if (auto* ui = UIFrame::Current(); ui && !ui->drawList().canvases.empty()) {
    // No clear colour is given, so the canvases land on top of what the cameras drew.
    Begin(nullptr);
    DrawUI(ui->drawList());
  }
  DrawGUI();
  // The last batch is still pending here and would miss the frame if Present came first.
  Flush();
  context_.Present();
}

namespace {

// A camera canvas whose cameraId is 0 is drawn in screen pixels like an overlay; world canvases
// never are.
bool IsOverlay(const CanvasDrawList& canvas) {
  return canvas.renderMode == RenderMode::ScreenSpaceOverlay ||
         (canvas.renderMode == RenderMode::ScreenSpaceCamera && canvas.cameraId == 0);
}

}  // namespace

void Renderer::DrawUI(const DrawList& list) {
  SetPixelView();
  for (const auto& canvas : list.canvases)
    if (IsOverlay(canvas)) DrawCanvas(canvas);
}

void Renderer::DrawCanvas(const CanvasDrawList& canvas) {
  for (const auto& batch : canvas.batches) {
    // Indexed triangles are written out vertex by vertex, since Submit draws plain triangle lists.
    // An index beyond the vertex array is passed over.
    expanded_.clear();
    for (uint32_t index : batch.indices) {
      if (index >= batch.vertices.size()) continue;
      const UIVertex& v = batch.vertices[index];
      expanded_.push_back({v.position.x, v.position.y, v.position.z, v.color, v.uv0.x, v.uv0.y, v.uv1.x, v.uv1.y});
    }
    // Keeps whole triangles only: 11 vertices become 9. A leftover would shift the triangles of
    // the next item in the same batch.
    expanded_.resize(expanded_.size() / 3 * 3);
    std::optional<ClipRect> clip = batch.clipped ? CanvasClip(batch, canvas.worldOrigin.z) : std::nullopt;
    Draw({.material = batch.material.get(), .texture = batch.texture.get(), .vertices = expanded_, .clip = clip});
  }
}

std::optional<ClipRect> Renderer::CanvasClip(const DrawBatch& batch, float planeZ) const {
  // The clip rectangle's corners (on the canvas's plane) as viewport pixels, rounded outwards.
  const Rect& c = batch.clipRect;
  float lo[2] = {c.x, c.y}, hi[2] = {c.x + c.width, c.y + c.height};
  // In the pixel view the rectangle is already in viewport pixels. Under a camera its four corners
  // are projected and their bounding box taken, so a tilted canvas is clipped to an upright box
  // around its clip area.
  if (!pixelView_) {
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (int corner = 0; corner < 4; ++corner) {
      // Bit 0 of `corner` picks the x side, bit 1 the y side: corner 2 is the low x with the high
      // y.
      float x = corner & 1 ? hi[0] : lo[0], y = corner & 2 ? hi[1] : lo[1];
      const float* m = toClip_.m;
      float cx = m[0] * x + m[4] * y + m[8] * planeZ + m[12];
      float cy = m[1] * x + m[5] * y + m[9] * planeZ + m[13];
      float cw = m[3] * x + m[7] * y + m[11] * planeZ + m[15];
      if (!(cw > 0)) return std::nullopt;  // behind the camera: left unclipped
      // From -1..1 after the perspective divide to pixels: 0.5 in a viewport 800 wide gives (0.25
      // + 0.5) * 800 = 600.
      float px = (cx / cw * 0.5f + 0.5f) * static_cast<float>(viewport_.width);
      float py = (cy / cw * 0.5f + 0.5f) * static_cast<float>(viewport_.height);
      minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
    lo[0] = minX, lo[1] = minY, hi[0] = maxX, hi[1] = maxY;
  }
  // Low edges round down and high edges up, so partly covered pixels stay visible: 10.3 to 20.1
  // becomes 10 to 21, width 11.
  int x0 = static_cast<int>(std::floor(lo[0])), y0 = static_cast<int>(std::floor(lo[1]));
  int x1 = static_cast<int>(std::ceil(hi[0])), y1 = static_cast<int>(std::ceil(hi[1]));
  return ClipRect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

bool Renderer::ReadPixels(const RenderTexture& source, Texture2D& into) {
  // Draws still pending may belong to `source`, so they go out before its pixels are read.
  Flush();
  glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer(source));
  if (into.width() != source.width() || into.height() != source.height()) into.Reinitialize(source.width(), source.height());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL delivers the bottom row first. `into` has been given the source's size above, so the pixels
  // fit.
  glReadPixels(0, 0, source.width(), source.height(), GL_RGBA, GL_UNSIGNED_BYTE, into.mutablePixels().data());
  into.Apply();
  // Leaves the screen bound with the full pixel view; a caller in the middle of another target has
  // to begin it again.
  Bind(nullptr);
  return glGetError() == GL_NO_ERROR;
}

bool Renderer::ReadScreen(Texture2D& into) {
  // Without a window the screen is an ordinary render target; with one, the default framebuffer is
  // read directly.
  if (screen_) return ReadPixels(*screen_, into);
  Flush();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  int w = std::max(Screen::width(), 1), h = std::max(Screen::height(), 1);
  into.Reinitialize(w, h);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, into.mutablePixels().data());
  return glGetError() == GL_NO_ERROR;
}

// Stretches `source` over the whole of `destination` (null for the screen) with one pass of the
// material, or a plain copy without one. The destination stays bound afterwards.
void Renderer::Blit(const RenderTexture* source, RenderTexture* destination, const Material* material, int pass) {
  Flush();
  Bind(destination);
  float w = static_cast<float>(targetWidth_), h = static_cast<float>(targetHeight_);
  constexpr Color32 white{255, 255, 255, 255};
  // Two triangles covering the target in pixels, with both texture coordinates running from 0 to 1
  // whatever the source's size.
  const Vertex quad[6] = {{0, 0, 0, white, 0, 0, 0, 0}, {w, 0, 0, white, 1, 0, 1, 0}, {w, h, 0, white, 1, 1, 1, 1},
                          {0, 0, 0, white, 0, 0, 0, 0}, {w, h, 0, white, 1, 1, 1, 1}, {0, h, 0, white, 0, 1, 0, 1}};
  const Program& program = material ? shaders_.Variant(material->shaderName(), material->shaderKeywords(), pass)
                                    : shaders_.Variant("Hidden/BlitCopy", {}, 0);
  // A blit replaces what the destination held: no blending.
  Batch batch{&program, material, source ? TargetColor(*source) : white_, std::nullopt, false, viewSerial_};
  // Goes past Draw and pending_, which is empty after the flush above, so the quad cannot be
  // merged with other items or have blending turned on.
  Submit(batch, quad);
}

}  // namespace engine::render
