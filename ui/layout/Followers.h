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
#include "engine/ui/Layout.h"

namespace redoubt {

class UIChildSizeMgr : public engine::Component {
  REDOUBT_HOST_CLASS(UIChildSizeMgr, engine::Component)
 public:
  struct FollowItem {
    REDOUBT_HOST_NESTED_PLAIN_CLASS(FollowItem, UIChildSizeMgr)
   public:
    template <class D>
    static void Declare(D& d) {
      d.template field<&Self::follower>("follower");
      d.template field<&Self::padding>("padding");
      d.template field<&Self::followWidth>("followWidth");
      d.template field<&Self::followHeight>("followHeight");
    }
    engine::Weak<engine::RectTransform> follower;
    engine::RectOffset padding;
    bool followWidth = true, followHeight = true;
  };
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::follows>("follows");
    d.template field<&Self::bChange>("bChange");
  }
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
  struct FollowItem {
    REDOUBT_NESTED_PLAIN_CLASS(FollowItem, UIChildTransformMgr)
   public:
    template <class D>
    static void Declare(D& d) {
      d.template field<&Self::obj>("obj");
      d.template field<&Self::posOffset>("posOffset");
      d.template field<&Self::scaleOffset>("scaleOffset");
      d.template field<&Self::angleOffset>("angleOffset");
      d.template field<&Self::followPosition>("followPosition");
      d.template field<&Self::followScale>("followScale");
      d.template field<&Self::followAngle>("followAngle");
      d.template field<&Self::followActive>("followActive");
    }
    engine::Weak<engine::GameObject> obj;
    engine::Vector3 posOffset, scaleOffset, angleOffset;
    bool followPosition = false, followScale = false, followAngle = false, followActive = false;
  };
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::KeepPosFollow>("KeepPosFollow");
    d.template method<&Self::KeepScaleFollow>("KeepScaleFollow");
    d.template method<&Self::KeepAngleFollow>("KeepAngleFollow");
    d.template method<&Self::RemoveItem>("RemoveItem");
    d.template property<&Self::follows, &Self::SetFollows>("follows");
  }
  // Scripts read a copy and may assign a new list (the next frame applies it).
  const std::vector<FollowItem>& follows() const { return follows_; }
  void SetFollows(std::vector<FollowItem> items) {
    follows_ = std::move(items);
    needUpdate = true;
  }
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
    d.template field<&Self::rt>("rt");
  }
  engine::Weak<engine::Transform> target;
  engine::Vector3 offset;
  engine::Weak<engine::RectTransform> rt;  // its own rect, taken when it wakes
  void Awake() override;
  void Update() override;
};

}  // namespace redoubt
