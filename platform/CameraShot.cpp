/*
 * Takes screenshots by reading back the texture that a camera renders into. A request waits in a
 * queue while a frame task lets two frame ends pass and marks it ready; the camera's after-render
 * hook then removes the ready requests, writes each picture and calls back. Without a target or
 * camera the task itself fails the request, and disabling or destroying the component fails what
 * is still queued.
 */
#include "platform/CameraShot.h"

#include <exception>

#include "engine/Application.h"
#include "engine/FrameTask.h"
#include "engine/Log.h"
#include "resources/FileUtils.h"

namespace redoubt {
namespace {

engine::Weak<CameraShot>& Instance() {
  static engine::Weak<CameraShot> instance;
  return instance;
}

}  // namespace

CameraShot* CameraShot::instance() { return Instance().get(); }

void CameraShot::Awake() {
  Instance() = this;
  engine::AnnounceStaticChange();
}

void CameraShot::OnEnable() {
  // The flag guards this, so enabling the component again keeps the first target.
  if (madeTarget_) return;
  madeTarget_ = true;
  rt = engine::RenderTexture::Create(engine::Screen::width(), engine::Screen::height(), 0);
  AttachCamera();
}

void CameraShot::OnDisable() { FailOpenRequests("the screenshot component was disabled"); }

void CameraShot::OnDestroy() {
  FailOpenRequests("the screenshot component was destroyed");
  if (attached_) attached_->RemoveAfterRender(hookId_);
  // A newer CameraShot may have taken the static over in its Awake; its entry must then stay.
  if (Instance().get() == this) {
    Instance() = nullptr;
    engine::AnnounceStaticChange();
  }
}

bool CameraShot::AttachCamera() {
  if (!cameraForRender || !rt) return false;
  // Runs for each request, so a camera already attached returns here; otherwise every request
  // would add another hook.
  if (attached_.get() == cameraForRender.get()) return true;
  if (attached_) attached_->RemoveAfterRender(hookId_);
  attached_ = cameraForRender;
  attached_->SetTargetTexture(rt);
  // The camera may outlive this component, so the hook holds a weak reference and does nothing
  // once the component is gone.
  engine::Weak<CameraShot> self(this);
  hookId_ = attached_->AddAfterRender([self](engine::Camera&) {
    if (self) self->OnCameraRendered();
  });
  return true;
}

void CameraShot::GetScreenTexture(Callback cb, std::optional<std::string> path) {
  auto request = std::make_shared<Request>();
  request->cb = std::move(cb);
  request->path = path.value_or("");
  requests_.push_back(request);
  StartTask(WaitTwoFrameEnds(request));
}

engine::FrameTask CameraShot::WaitTwoFrameEnds(std::shared_ptr<Request> request) {
  co_await engine::EndOfFrame{};
  co_await engine::EndOfFrame{};
  request->ready = true;
  // Without a target or a camera nothing will ever render for this request: fail it now.
  if (!rt || !AttachCamera()) {
    engine::Log::Info(std::string("rt :") + (rt ? "False" : "True"));
    engine::Log::Error(rt ? "CameraShot: no camera to capture (cameraForRender is not set)"
                          : "CameraShot: no render target to capture");
    std::erase(requests_, request);
    if (request->cb) request->cb(false);
  }
}

void CameraShot::OnCameraRendered() {
  // Requests are served in order; a callback may queue a new one, which waits for its own frames.
  std::deque<std::shared_ptr<Request>> due;
  // Ready requests leave the queue before a callback runs, so a callback may change requests_
  // without disturbing this walk.
  for (auto it = requests_.begin(); it != requests_.end();) {
    if ((*it)->ready) {
      due.push_back(*it);
      it = requests_.erase(it);
    } else {
      ++it;
    }
  }
  // A callback may destroy this component. The requests left in due are no longer queued, so they
  // are answered with false here, without entering Capture.
  engine::Weak<CameraShot> self(this);
  for (auto& request : due) {
    bool ok = self && Capture(request->path);
    if (request->cb) request->cb(ok);
  }
}

bool CameraShot::Capture(const std::string& requestedPath) {
  engine::Log::Info(std::string("rt :") + (rt ? "False" : "True"));
  if (!rt) {
    engine::Log::Error("CameraShot: no render target to capture");
    return false;
  }
  auto picture = engine::Texture2D::Create(rt->width(), rt->height());
  if (!rt->ReadPixels(*picture)) {
    engine::Log::Error("CameraShot: the render target could not be read");
    return false;
  }
  auto& px = picture->mutablePixels();
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // an RGB picture: opaque
  std::string path = requestedPath.empty() ? engine::Application::persistentDataPath() + "/Screenshot.png" : requestedPath;
  engine::Bytes png = picture->EncodeToPNG();
  try {
    WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("CameraShot: ") + e.what());
    return false;
  }
  engine::Log::Info("截屏了一张图片:\u00a0" + path);
  return true;
}

void CameraShot::FailOpenRequests(const char* why) {
  // Emptied before the callbacks run, so a request queued by one of them is not failed in this
  // pass.
  auto open = std::move(requests_);
  requests_.clear();
  if (!open.empty()) engine::Log::Error(std::string("CameraShot: ") + why + " before its captures were taken");
  for (auto& request : open)
    if (request->cb) request->cb(false);
}

}  // namespace redoubt
