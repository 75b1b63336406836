/*
 * Update turns a press into a point in the canvas, takes a ripple from the pool, shows it and
 * starts ReturnLater, which hides it and puts it back. The pool stores weak handles, so a ripple
 * destroyed elsewhere comes out as null and has to be checked for.
 */
#include "ui/layout/MouseEffect.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ObjectTemplate.h"
#include "engine/input/RectTransformUtility.h"
#include "startup/YieldHelper.h"

namespace redoubt {

namespace {

// The handles are taken by value because the coroutine outlives the call that starts it. The raw
// pool pointer may be used only after owner has been tested.
engine::FrameTask ReturnLater(engine::Weak<engine::GameObject> ripple, engine::Weak<MouseEffect> owner,
                              EasyObjectPool<engine::Weak<engine::GameObject>>* pool) {
  co_await engine::WaitRealSeconds{MouseEffect::kLifetime};
  if (engine::GameObject* go = ripple.get()) go->SetActive(false);
  if (owner && ripple) pool->PushBack(ripple);  // the pool lives as long as its owner
}

}  // namespace

MouseEffect::MouseEffect()
    : pool_([this]() -> engine::Weak<engine::GameObject> {
              // Read when a copy is made, not when the pool is built, so follow may be assigned
              // after construction.
              engine::GameObject* original = follow.get();
              if (!original) return {};
              engine::GameObject* copy = engine::Instantiate(*original, original->transform()->parent());
              if (!copy) return {};
              engine::Transform* t = copy->transform();
              t->SetLocalScale(engine::Vector3::one());
              t->SetLocalRotation(engine::Quaternion::identity());
              t->SetLocalPosition({});
              return copy;
            },
            [](engine::Weak<engine::GameObject> ripple) {
              if (engine::GameObject* go = ripple.get()) engine::Object::Destroy(go);
            }) {}

engine::Canvas* MouseEffect::canvas() {
  if (!canvas_) canvas_ = gameObject()->GetInterfaceInParent<engine::Canvas>();
  return canvas_.get();
}

// An idle ripple that still exists, or a new one.
engine::GameObject* MouseEffect::Take() {
  // The count is read once and each turn takes one idle entry, which drops the dead ones. If the
  // first two of three are gone, the third is returned; if all are, the last Get makes a new
  // ripple.
  for (size_t idle = pool_.idleCount(); idle > 0; --idle)
    if (engine::GameObject* go = pool_.Get().get()) return go;
  return pool_.Get().get();
}

void MouseEffect::Update() {
  engine::Input& input = engine::Engine::Current().input();
  if (!input.GetMouseButtonDown(0)) return;
  engine::Canvas* c = canvas();
  engine::RectTransform* space = c ? c->gameObject()->rectTransform() : nullptr;
  if (!space) return;
  engine::Canvas* root = c->rootCanvas();
  // An overlay canvas is drawn without a camera, so the conversion gets null.
  engine::Camera* camera = root->renderMode() == engine::RenderMode::ScreenSpaceOverlay ? nullptr : root->worldCamera.get();
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*space, input.mousePosition(), camera, local)) return;
  engine::GameObject* ripple = Take();
  if (!ripple) return;
  // Pooled ripples were hidden on their return and must be shown again.
  ripple->SetActive(true);
  if (engine::RectTransform* rt = ripple->rectTransform()) rt->SetAnchoredPosition(local);
  if (YieldHelper* host = YieldHelper::instance()) host->StartTask(ReturnLater(ripple, this, &pool_));
}

}  // namespace redoubt
