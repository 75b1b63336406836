/*
 * Turns pointer events and the per-frame update into long-click events. A press on a usable button
 * starts the timer, Update counts the repeats, and a release or an exit ends the press;
 * isClickDown, startTime and onClickCount carry it between those calls. Callbacks may destroy the
 * component, so pointer-up, exit, Release and Update watch it through a weak reference.
 */
#include "ui/layout/PointerHandler.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"

namespace redoubt {

namespace {
// Unscaled time keeps the repeats at their pace when the game's time scale changes.
double Now() { return engine::Engine::Current().time().unscaledTime; }
}  // namespace

bool PointerHandler::ButtonLive() const {
  engine::Button* b = longClickButton.get();
  return b && b->gameObject()->activeInHierarchy() && b->IsInteractable();
}

void PointerHandler::Reset() {
  onClickCount = 0;
  isClickDown = false;
}

void PointerHandler::Release() {
  engine::Weak<PointerHandler> alive(this);
  if (onClickCount == 0) onLongClick_->Invoke(0);
  if (!alive) return;
  onLongClickCancel_->Invoke();
  if (alive) Reset();
}

void PointerHandler::OnPointerDown(engine::PointerEventData& e) {
  if (onPointerDown_) {
    if (!camera) camera = gameObject()->GetInterfaceInParent<engine::Camera>();
    engine::Vector3 screen{e.position.x, e.position.y, 0};
    onPointerDown_(camera ? camera->ScreenToWorldPoint(screen) : screen);
  }
  if (ButtonLive()) {
    startTime = Now();
    isClickDown = true;
    onClickCount = 0;
  }
}

void PointerHandler::OnPointerUp(engine::PointerEventData&) {
  isMouseStay = false;
  if (useGlobalMouseUp) return;
  engine::Weak<PointerHandler> alive(this);
  if (onPointerUp_) onPointerUp_(gameObject());
  if (alive && isClickDown && ButtonLive()) Release();
  else if (alive) Reset();
}

void PointerHandler::OnPointerExit(engine::PointerEventData&) {
  isMouseStay = false;
  if (useGlobalMouseUp) return;
  engine::Weak<PointerHandler> alive(this);
  if (onPointerExit_) onPointerExit_(gameObject());
  if (!alive || !ButtonLive()) return;
  // Leaving before the first repeat raises neither event: the press is simply dropped.
  if (onClickCount > 0) onLongClickCancel_->Invoke();
  if (alive) Reset();
}

void PointerHandler::OnPointerEnter(engine::PointerEventData&) {
  isMouseStay = true;
  if (onPointerEnter_) onPointerEnter_(gameObject());
}

void PointerHandler::OnPointerClick(engine::PointerEventData&) {
  if (onPointerClick_) onPointerClick_();
}

void PointerHandler::Update() {
  engine::Weak<PointerHandler> alive(this);
  if (useGlobalMouseUp && engine::Engine::Current().input().GetMouseButtonUp(0)) {
    if (onPointerUp_) onPointerUp_(gameObject());
    if (!alive) return;
    if (isClickDown) Release();
    if (!alive) return;
  }
  // Restarting from the current time gives at most one repeat a frame, however long the frame was.
  // With the default 0.2 s, a hold of 0.5 s raises 1 and then 2.
  if (isClickDown && Now() - startTime > intervalTime) {
    ++onClickCount;
    startTime = Now();
    onLongClick_->Invoke(onClickCount);
  }
}

void PointerHandler::OnDisable() {
  Reset();
  isMouseStay = false;
}

}  // namespace redoubt
