/*
 * Turns pointer drags into currentPos and then lets it settle. OnInitializePotentialDrag records
 * the press point, OnBeginDrag decides whether the drag stays here or goes to the receiver, OnDrag
 * moves the position, and EndDrag picks a settling tween or inertia, which Update then runs frame
 * by frame. LateUpdate recomputes the sizes while isInit_ is false, which a new content size or a
 * rect change brings about. These position changes end in UpdateCurrentPos.
 */
#include "ui/widgets/TScroller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/input/RectTransformUtility.h"

namespace redoubt {

namespace {

constexpr float kSettleTime = 0.4f;   // a release past an end slides back in this many seconds
constexpr float kDeceleration = 4000;  // inertia loses this much speed per second
constexpr float kSpeedSmoothing = 0.3f;

// Clamps as the scripts' engine did: the lower bound wins when the bounds cross, so content
// shorter than the view is pushed to rest with its end at the view's end.
float ClampLowFirst(float v, float lo, float hi) {
  // std::clamp is undefined when lo exceeds hi, which can happen here: content of 300 in a view of
  // 400 gives lo 100 and hi 0, and v = 0 returns 100.
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

double Now() { return engine::Engine::Current().time().unscaledTime; }
float FrameTime() { return static_cast<float>(engine::Engine::Current().time().unscaledDeltaTime); }

}  // namespace

EDDragReceiver* TScroller::receiver() {
  if (!receiver_) {
    engine::GameObject* parent = gameObject()->ParentObject();
    receiver_ = parent ? parent->GetInterfaceInParent<EDDragReceiver>() : nullptr;
  }
  return receiver_.get();
}

float TScroller::GetRectSize(engine::Rect r) const { return std::fabs(isVertical ? r.height : r.width); }
float TScroller::InverseGetRectSize(engine::Rect r) const { return std::fabs(isVertical ? r.width : r.height); }

engine::Vector2 TScroller::SetVectorSize(engine::Vector2 v, float h) const {
  return isVertical ? engine::Vector2{v.x, h} : engine::Vector2{h, v.y};
}

engine::Vector2 TScroller::InverseSetVectorSize(engine::Vector2 v, float h) const {
  return isVertical ? engine::Vector2{h, v.y} : engine::Vector2{v.x, -h};
}

float TScroller::AxisSize() const {
  engine::RectTransform* rt = gameObject()->rectTransform();
  return rt ? GetRectSize(rt->rect()) : 0;
}

void TScroller::SetContentSize(float size) {
  totalSize = size;
  maskSize = AxisSize();
  addMaskSize = totalSize - maskSize;
  tweenSize = 0.2f * maskSize;
  // Makes the next LateUpdate clamp currentPos to the new range. With size 1000 in a view of 400,
  // addMaskSize is 600 and tweenSize 80.
  isInit_ = false;
}

void TScroller::StartTween(float to, float time) {
  isTween = true;
  tweenStartTime = Now();
  tweenTotalTime = time;
  toPos = to;
}

void TScroller::ScrollToPos(float pos, float time) {
  if (isTopLoading) return;
  isAcc = false;
  isTween = false;
  pos = std::clamp(pos, lowest(), 0.0f);
  if (time > 0) {
    StartTween(pos, time);
  } else {
    currentPos = pos;
    UpdateCurrentPos();
  }
}

bool TScroller::LocalPoint(const engine::PointerEventData& e, engine::Vector2& out) const {
  engine::RectTransform* rt = gameObject()->rectTransform();
  return rt && engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, e.position, e.pressEventCamera(), out);
}

EDDragReceiver* TScroller::HandOver() { return !isAcceptDrag && isBubbleDragEvent ? receiver() : nullptr; }

void TScroller::OnInitializePotentialDrag(engine::PointerEventData& e) {
  engine::Vector2 p;
  if (LocalPoint(e, p)) startPos = p;
}

void TScroller::OnBeginDrag(engine::PointerEventData& e) {
  isAcceptDrag = false;
  engine::Vector2 p;
  bool located = LocalPoint(e, p);
  if (isBubbleDragEvent) {
    engine::Vector2 d = located ? p - startPos : engine::Vector2{};
    float length = d.magnitude();
    d = length > 1e-5f ? d / length : engine::Vector2{};
    // d has unit length, so 0.5 is the cosine of 60°: a vertical scroller claims drags within 30°
    // of its axis, a horizontal one within 60°. Without movement d is zero, which only the
    // vertical one claims.
    bool mine = isVertical ? std::fabs(d.x) < 0.5f : std::fabs(d.x) > 0.5f;
    if (mine) isAcceptDrag = true;
    else if (EDDragReceiver* r = receiver()) {
      r->OnBeginDrag(e);
      return;
    }
  }
  if (isLock) return;
  isTween = false;
  isAcc = false;
  isStartDrag = true;
  dragStartPos = located ? p : startPos;
}

void TScroller::OnDrag(engine::PointerEventData& e) {
  if (EDDragReceiver* r = HandOver()) {
    r->OnDrag(e);
    return;
  }
  if (!isStartDrag || isLock || isTopLoading) return;
  engine::Vector2 p;
  if (!LocalPoint(e, p)) return;
  engine::Vector2 step = p - dragStartPos;
  dragStartPos = p;

  float dt = FrameTime();
  // Moves speed 30% of the way to this frame's sample: 10 units in 0.02 s is 500 per second, so
  // speed goes from 0 to 150.
  if (dt > 0) speed += (std::fabs(GetVectorSize(step)) / dt - speed) * kSpeedSmoothing;
  // A positive delta heads for the content's end and lowers currentPos, so dir is the sign of
  // currentPos's own change, which inertia reuses.
  float delta = isVertical ? step.y : -step.x;
  dir = delta == 0 ? 0.0f : (delta > 0 ? -1.0f : 1.0f);

  float over = 0;
  if (delta < 0 && currentPos > 0) over = currentPos;
  else if (-currentPos > addMaskSize && delta > 0) over = -currentPos - addMaskSize;

  if (engine::GameObject* indicator = topLoading.get()) {
    indicator->SetActive(false);
    if (currentPos >= 0.5f * tweenSize) indicator->SetActive(true);
  }

  // The pull weakens quadratically past an end and stops tweenSize beyond it; without room for a
  // rubber band (a rect of no size) it does not move past the end at all.
  float factor = 1;
  if (over > 0) {
    if (tweenSize > 0) {
      // With tweenSize 80, being 40 past the end gives k = 0.5 and a quarter of the normal
      // movement. Dragging back inward leaves over at 0 and moves at full rate.
      float k = 1 - std::min(over, tweenSize) / tweenSize;
      factor = k * k;
    } else {
      factor = 0;
    }
  }
  currentPos += factor * dragSpeed * -delta;
  if (isClamp) currentPos = ClampLowFirst(currentPos, -addMaskSize, 0);
  UpdateCurrentPos();
}

void TScroller::EndDrag(engine::PointerEventData* e) {
  if (EDDragReceiver* r = HandOver()) {
    if (e) r->OnEndDrag(*e);
    return;
  }
  if (!isStartDrag || isLock) return;
  if (engine::GameObject* indicator = topLoading.get(); indicator && indicator->activeSelf()) {
    indicator->SetActive(false);
    if (dealDragTopHandler_) {
      // Set before the call, so that a handler calling FinishDragTop at once still lets the drag
      // settle below. The handler may also destroy this scroller, hence the weak check after it.
      isTopLoading = true;
      engine::Weak<TScroller> alive(this);
      dealDragTopHandler_();
      if (!alive) return;
    }
  }
  if (isTopLoading) return;
  float target = 0;
  if (currentPos > 0) {
    StartTween(0, kSettleTime);
  } else if (-currentPos > addMaskSize) {
    // Also reached at position 0 when the content is shorter than the view: addMaskSize is then
    // negative and lowest() is 0.
    target = lowest();
    StartTween(target, kSettleTime);
  } else if (e) {
    isAcc = true;
  }
  if (endDragHandler_) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(target));
    engine::Log::Info(text, gameObject()->name());
    endDragHandler_();
  }
}

void TScroller::Update() {
  if (isTween) {
    float t = tweenTotalTime > 0 ? static_cast<float>((Now() - tweenStartTime) / tweenTotalTime) : 1;
    if (t >= 1) {
      isTween = false;
      currentPos = toPos;  // lands exactly on the target
    } else {
      // Takes the fraction t of what is left, not of the whole way: with 100 to go, t = 0.1 moves
      // 10, then t = 0.2 moves 18 of the remaining 90.
      currentPos += (toPos - currentPos) * std::clamp(t, 0.0f, 1.0f);
    }
  } else if (isAcc) {
    float dt = FrameTime();
    if (dt <= 0) return;
    speed -= kDeceleration * dt;
    if (speed <= 0) isAcc = false;  // this step still moves, at the reduced speed
    float before = currentPos + speed * dt * dir;
    currentPos = std::clamp(before, lowest(), 0.0f);
    if (currentPos != before) isAcc = false;
  } else {
    return;
  }
  UpdateCurrentPos();
}

void TScroller::LateUpdate() {
  if (isInit_) return;
  maskSize = AxisSize();
  if (prevMaskSize < 0) prevMaskSize = maskSize;
  addMaskSize = totalSize - maskSize;
  tweenSize = 0.2f * maskSize;
  // Shifts by the view's growth to keep the content's end in place: at -600 with content of 1000,
  // a view growing from 400 to 500 gives -500, still the end. Position 0 is skipped, so a list at
  // its start stays there.
  if (currentPos != 0) currentPos = std::clamp(currentPos + maskSize - prevMaskSize, lowest(), 0.0f);
  prevMaskSize = maskSize;
  UpdateCurrentPos();
  isInit_ = true;
}

}  // namespace redoubt
