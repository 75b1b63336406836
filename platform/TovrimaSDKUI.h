// The start-up overlay: the splash picture shown while the SDKs start, and a dialog this build never
// shows. Made once from the built-in object template "TovrimaSDKUI" (or, when a build ships none, the
// same layout built here). Frame loop only.
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/RawImage.h"
#include "engine/RectTransform.h"
#include "engine/Weak.h"

namespace redoubt {

class TovrimaSDKUI : public engine::Component {
  REDOUBT_HOST_CLASS(TovrimaSDKUI, engine::Component)
 public:
  // Authored in the template; scripts do not see this class.
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::alertWindow>("alertWindow");
    d.template field<&Self::lbTitle>("lbTitle");
    d.template field<&Self::lbContent>("lbContent");
    d.template field<&Self::btn1>("btn1");
    d.template field<&Self::btn2>("btn2");
    d.template field<&Self::root>("root");
    d.template field<&Self::notchAdjust>("notchAdjust");
    d.template field<&Self::splash>("splash");
  }

  static constexpr const char* kTemplate = "TovrimaSDKUI";
  static constexpr const char* kSplashTexture = "static_splash_bg";

  engine::Weak<engine::GameObject> alertWindow, lbTitle, lbContent, btn1, btn2, root;
  engine::Weak<engine::RectTransform> notchAdjust;
  engine::Weak<engine::RawImage> splash;

  static TovrimaSDKUI* instance();

  // Shows the splash (when the build has its picture) or hides it; the overlay is active only while
  // something on it is visible.
  void ShowSplash(bool active);

 private:
  static engine::Weak<TovrimaSDKUI>& instanceRef();
  static TovrimaSDKUI* BuildDefault();
  void OnCreated();
  bool dialogVisible() const { return alertWindow && alertWindow->activeSelf(); }
};

}  // namespace redoubt
