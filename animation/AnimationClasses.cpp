// The animation kit's classes.
#include "animation/AnimationTool.h"
#include "animation/Bezier.h"
#include "animation/CameraShake.h"
#include "animation/CurveManager.h"
#include "animation/GuideImagePlayer.h"
#include "animation/ScaleAnimation.h"
#include "bind/ClassList.h"
#include "startup/HostClasses.h"

namespace redoubt {

const engine::ClassList& AnimationClasses() {
  static const engine::ClassList list =
      bind::ClassListOf<TrunkAnimation, FrameAnimation, TTweenAnimation, ScaleAnimation, AnimationTool, CurveManager,
                        GuideImagePlayer, CameraShake, Bezier, BezierGroup>(
          "animation", {engine::DeclareEnum<TweenPlayType>("TweenPlayType", {{"Normal", TweenPlayType::Normal},
                                                                             {"PingPong", TweenPlayType::PingPong}})});
  return list;
}

}  // namespace redoubt
