// Screenshots for the share function: a camera rendered into an off-screen picture, saved as PNG.
//
// When first active the component makes a target of the screen's size at that moment (8-bit RGBA, no
// depth buffer) and its camera renders into that target from then on, and only there: the target is
// made once and does not follow later screen size changes. A camera assigned later is attached at
// the first capture request.
//
// GetScreenTexture(cb, path) waits for the end of the frame twice, then the capture is taken after
// the camera's next picture. Requests queue: every caller gets its own callback, in order, with true
// when its file was written and false when not (no target or camera, a failed read or write; the
// log says why). Requests still open when the component is disabled or destroyed fail the same way.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/RenderTexture.h"
#include "engine/Weak.h"

namespace redoubt {

class CameraShot : public engine::Component {
  REDOUBT_CLASS(CameraShot, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::GetScreenTexture>("GetScreenTexture");
    d.template field<&Self::cameraForRender>("cameraForRender");
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
  }

  using Callback = std::function<void(bool)>;

  engine::Weak<engine::Camera> cameraForRender;
  std::shared_ptr<engine::RenderTexture> rt;

  // The last CameraShot created (null once it is destroyed).
  static CameraShot* instance();

  // Captures into the PNG file `path` (none or empty: "<persistent data>/Screenshot.png"), then calls cb.
  void GetScreenTexture(Callback cb, std::optional<std::string> path);

  // Captures the target now into `path`; false when it cannot (logged as an error).
  bool Capture(const std::string& path);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Request {
    Callback cb;
    std::string path;
    bool ready = false;  // its two end-of-frame waits are over
  };
  engine::FrameTask WaitTwoFrameEnds(std::shared_ptr<Request> request);
  bool AttachCamera();
  void OnCameraRendered();
  void FailOpenRequests(const char* why);

  std::deque<std::shared_ptr<Request>> requests_;
  bool madeTarget_ = false;
  engine::Weak<engine::Camera> attached_;
  int hookId_ = 0;
};

}  // namespace redoubt
