/*
 * Copies a leader's size or transform onto objects held by weak handles, so destroyed followers
 * are skipped. The size manager pushes on its own events. The transform manager records offsets in
 * its Keep methods and applies them in Update, which does its work only after a change.
 */
#include "ui/layout/Followers.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace redoubt {

void UIChildSizeMgr::Resize() {
  engine::RectTransform* own = gameObject()->rectTransform();
  if (!own) return;
  engine::Rect r = own->rect();
  for (const FollowItem& item : follows) {
    engine::RectTransform* f = item.follower.get();
    if (!f) continue;
    // Axis 0 is width and axis 1 height; a rect 200 wide with 20 of horizontal padding gives 220.
    if (item.followWidth) f->SetSizeWithCurrentAnchors(0, r.width + static_cast<float>(item.padding.horizontal()));
    if (item.followHeight) f->SetSizeWithCurrentAnchors(1, r.height + static_cast<float>(item.padding.vertical()));
  }
  bChange = false;
}

// Keeps one item per object, so registering the same follower for position and then for scale sets
// both flags on a single item. The reference points into follows_ and holds only until the list
// next changes.
UIChildTransformMgr::FollowItem& UIChildTransformMgr::ItemFor(engine::GameObject* obj) {
  for (FollowItem& item : follows_)
    if (item.obj.get() == obj) return item;
  FollowItem& item = follows_.emplace_back();
  item.obj = obj;
  return item;
}

engine::Vector3 UIChildTransformMgr::LeaderIn(const engine::Transform& follower) const {
  engine::Vector3 world = transform()->position();
  engine::Transform* parent = follower.parent();
  // Without a parent, the follower's local space is world space.
  return parent ? parent->InverseTransformPoint(world) : world;
}

UIChildTransformMgr::FollowItem* UIChildTransformMgr::Keep(engine::GameObject* obj) {
  if (!obj) return nullptr;
  FollowItem& item = ItemFor(obj);
  item.followActive = true;
  needUpdate = true;
  return &item;
}

void UIChildTransformMgr::KeepPosFollow(engine::GameObject* obj) {
  if (FollowItem* item = Keep(obj)) {
    item->followPosition = true;
    // With the follower at x 30 and the leader at 10 in that space, the offset is 20; once the
    // leader is at 50, Update puts the follower at 70.
    item->posOffset = obj->transform()->localPosition() - LeaderIn(*obj->transform());
  }
}

void UIChildTransformMgr::KeepScaleFollow(engine::GameObject* obj) {
  if (FollowItem* item = Keep(obj)) {
    item->followScale = true;
    // The offset is a difference, not a ratio: leader 1 and follower 2 store 1, so a leader scaled
    // to 3 gives 4.
    item->scaleOffset = obj->transform()->localScale() - transform()->localScale();
  }
}

void UIChildTransformMgr::KeepAngleFollow(engine::GameObject* obj) {
  if (FollowItem* item = Keep(obj)) {
    item->followAngle = true;
    item->angleOffset = obj->transform()->localEulerAngles() - transform()->localEulerAngles();
  }
}

// Drops all kinds of following for the object at once and leaves it where it stands; an unlisted
// object changes nothing.
void UIChildTransformMgr::RemoveItem(engine::GameObject* obj) {
  auto it = std::find_if(follows_.begin(), follows_.end(), [&](const FollowItem& i) { return i.obj.get() == obj; });
  if (it != follows_.end()) follows_.erase(it);
}

void UIChildTransformMgr::Update() {
  engine::Transform* t = transform();
  // needUpdate covers a changed list while the leader itself stands still.
  if (!t->hasChanged() && !needUpdate) return;
  for (const FollowItem& item : follows_) {
    engine::GameObject* obj = item.obj.get();
    if (!obj) continue;
    engine::Transform* f = obj->transform();
    if (item.followPosition) f->SetLocalPosition(LeaderIn(*f) + item.posOffset);
    if (item.followScale) f->SetLocalScale(t->localScale() + item.scaleOffset);
    if (item.followAngle) f->SetLocalEulerAngles(t->localEulerAngles() + item.angleOffset);
  }
  // Left set, this flag would defeat the early return above on every later frame.
  t->SetHasChanged(false);
  needUpdate = false;
}

void UIChildTransformMgr::SetFollowersActive(bool active) {
  // Items assigned through SetFollows take part only if they carry followActive themselves.
  for (const FollowItem& item : follows_)
    if (item.followActive)
      if (engine::GameObject* obj = item.obj.get()) obj->SetActive(active);
}

void FollowGameObject::Awake() { rt = gameObject()->rectTransform(); }

void FollowGameObject::Update() {
  engine::Transform* t = target.get();
  engine::RectTransform* own = rt.get();
  // Both positions are local and no conversion is made, so the offset is relative to the target
  // only where the two share a parent space.
  if (t && own) own->SetLocalPosition(t->localPosition() + offset);
}

}  // namespace redoubt
