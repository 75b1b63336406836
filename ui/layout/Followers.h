// Objects that follow an object they are not children of.
//
// UIChildSizeMgr keeps its followers' sizes at its own rect's size plus padding. UIChildTransformMgr
// moves, scales and turns its followers with fixed offsets whenever its transform (or an ancestor)
// changed, and shows or hides the ones registered by a Keep call with itself. FollowGameObject puts
// its own rect at a target's local position plus an offset.
//
// Position offsets are kept in the follower's parent space (the follower's position there minus the
// leader's, taken when registered), so a follower under a scaled or turned parent stays where it was
// at its first update instead of jumping by the parent's transform of a world-space offset.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/Weak.h"

namespace redoubt {

class UIChildSizeMgr : public engine::Component {
  REDOUBT_HOST_CLASS(UIChildSizeMgr, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::bChange>("bChange");
  }
  struct FollowItem {
    engine::Weak<engine::RectTransform> follower;
    int left = 0, right = 0, top = 0, bottom = 0;
    bool followWidth = true, followHeight = true;
  };
  std::vector<FollowItem> follows;
  bool bChange = true;

  void Awake() override { Resize(); }
  void OnEnable() override { Resize(); }
  void OnRectTransformDimensionsChange() override { Resize(); }
  void Resize();
};

class UIChildTransformMgr : public engine::Component {
  REDOUBT_CLASS(UIChildTransformMgr, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::KeepPosFollow>("KeepPosFollow");
    d.template method<&Self::KeepScaleFollow>("KeepScaleFollow");
    d.template method<&Self::KeepAngleFollow>("KeepAngleFollow");
    d.template method<&Self::RemoveItem>("RemoveItem");
  }
  struct FollowItem {
    engine::Weak<engine::GameObject> obj;
    engine::Vector3 posOffset, scaleOffset, angleOffset;
    bool followPosition = false, followScale = false, followAngle = false, followActive = false;
  };
  const std::vector<FollowItem>& follows() const { return follows_; }
  bool needUpdate = true;

  void KeepPosFollow(engine::GameObject* obj);
  void KeepScaleFollow(engine::GameObject* obj);
  void KeepAngleFollow(engine::GameObject* obj);
  void RemoveItem(engine::GameObject* obj);

  void Update() override;
  void OnEnable() override { SetFollowersActive(true); }
  void OnDisable() override { SetFollowersActive(false); }

 private:
  FollowItem& ItemFor(engine::GameObject* obj);
  // The follower's item, marked as registered by a Keep call (null for no object).
  FollowItem* Keep(engine::GameObject* obj);
  // The leader's position in the follower's parent space.
  engine::Vector3 LeaderIn(const engine::Transform& follower) const;
  void SetFollowersActive(bool active);
  std::vector<FollowItem> follows_;
};

class FollowGameObject : public engine::Component {
  REDOUBT_CLASS(FollowGameObject, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::target>("target");
    d.template field<&Self::offset>("offset");
  }
  engine::Weak<engine::Transform> target;
  engine::Vector3 offset;
  void Awake() override;
  void Update() override;

 private:
  engine::Weak<engine::RectTransform> rt_;
};

}  // namespace redoubt
