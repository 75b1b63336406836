/*
 * Creates the start-up overlay on first use and switches its splash picture on and off. instance()
 * takes the overlay from the object template or builds the same tree in code, remembers it weakly,
 * then runs OnCreated to fit it to the screen and hide its parts. ShowSplash afterwards decides
 * whether the overlay object stays active at all.
 */
#include "platform/TovrimaSDKUI.h"

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ObjectTemplate.h"
#include "engine/Resources.h"
#include "engine/Texture2D.h"
#include "platform/PlatformClasses.h"

namespace redoubt {
namespace {

// The offset of the rect's top-right corner from its anchors, set as the engine's UI does.
void SetOffsetMax(engine::RectTransform& rect, engine::Vector2 value) {
  using engine::Vector2;
  // Only the top-right corner moves: the size takes the whole change and the position takes the
  // pivot's share. With pivot (0.5, 0.5), zero size delta and zero position, a value of (0, -60)
  // gives size delta (0, -60) and position (0, -30), so the bottom edge stays where it was.
  Vector2 current = rect.anchoredPosition() + Vector2::Scale(rect.sizeDelta(), Vector2(1, 1) - rect.pivot());
  Vector2 change = value - current;
  rect.SetSizeDelta(rect.sizeDelta() + change);
  rect.SetAnchoredPosition(rect.anchoredPosition() + Vector2::Scale(change, rect.pivot()));
}

engine::GameObject* Child(engine::GameObject* parent, const char* name) {
  auto* go = engine::GameObject::Create(name, true);
  go->transform()->SetParent(parent->transform(), false);
  return go;
}

// Makes the rect as large as its parent: anchors on opposite corners and no extra size.
void Stretch(engine::GameObject* go) {
  auto* rect = go->rectTransform();
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetSizeDelta({0, 0});
}

}  // namespace

engine::Weak<TovrimaSDKUI>& TovrimaSDKUI::instanceRef() {
  static engine::Weak<TovrimaSDKUI> instance;
  return instance;
}

TovrimaSDKUI* TovrimaSDKUI::instance() {
  auto& ref = instanceRef();
  // The reference is weak, so once the overlay has been destroyed the next call makes a new one.
  if (ref) return ref.get();
  RegisterPlatformClasses();
  TovrimaSDKUI* ui = nullptr;
  if (auto prefab = engine::Resources::Load<engine::ObjectTemplate>(kTemplate)) {
    if (engine::GameObject* go = prefab->Instantiate()) {
      ui = go->GetComponentInChildren<TovrimaSDKUI>(true);
      if (!ui) {
        engine::Log::Error(std::string("The template ") + kTemplate + " has no TovrimaSDKUI");
        engine::Object::Destroy(go);
      }
    }
  }
  // Reached with null when the template is absent, cannot be instantiated or lacks the component.
  if (!ui) ui = BuildDefault();
  ref = ui;
  engine::AnnounceStaticChange();
  ui->OnCreated();
  return ui;
}

TovrimaSDKUI* TovrimaSDKUI::BuildDefault() {
  auto* go = engine::GameObject::Create(kTemplate, true);
  auto* ui = go->AddComponent<TovrimaSDKUI>();
  auto* rootObject = Child(go, "root");
  Stretch(rootObject);
  auto* alert = Child(rootObject, "alertWindow");
  ui->root = rootObject;
  ui->alertWindow = alert;
  ui->lbTitle = Child(alert, "lbTitle");
  ui->lbContent = Child(alert, "lbContent");
  ui->btn1 = Child(alert, "btn1");
  ui->btn2 = Child(alert, "btn2");
  auto* notch = Child(go, "notchAdjust");
  Stretch(notch);
  ui->notchAdjust = notch->rectTransform();
  // The splash sits under notchAdjust, so the inset made in OnCreated moves its top edge too.
  auto* splashObject = Child(notch, "splash");
  Stretch(splashObject);
  ui->splash = splashObject->AddComponent<engine::RawImage>();
  return ui;
}

void TovrimaSDKUI::OnCreated() {
  // Doubles keep the ratio's fraction: 2400 / 1080 is about 2.22 and gets the 60-unit top inset,
  // where whole-number division would give 2 and miss it. 1920 / 1080, about 1.78, gets none.
  double w = engine::Screen::width(), h = engine::Screen::height();
  if (w > 0 && h / w > 2 && notchAdjust) SetOffsetMax(*notchAdjust, {0, -60});
  if (alertWindow) alertWindow->SetActive(false);
  if (splash) splash->SetEnabled(false);
}

void TovrimaSDKUI::ShowSplash(bool active) {
  gameObject()->SetActive(true);
  bool shown = false;
  if (active && splash) {
    if (auto texture = engine::Resources::Load<engine::Texture2D>(kSplashTexture)) {
      splash->SetTexture(std::move(texture));
      shown = true;
    }
  }
  if (splash) splash->SetEnabled(shown);
  // A missing picture leaves `shown` false, so asking for the splash then hides the overlay just
  // as ShowSplash(false) does, unless the dialog is open.
  gameObject()->SetActive(dialogVisible() || shown);
}

}  // namespace redoubt
