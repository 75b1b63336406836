// The animation kit's classes.
#include "animation/AlphaAnimation.h"
#include "animation/AnimGroup.h"
#include "animation/AnimationTool.h"
#include "animation/Bezier.h"
#include "animation/CameraShake.h"
#include "animation/CurveManager.h"
#include "animation/FrameSequences.h"
#include "animation/GuideImagePlayer.h"
#include "animation/LineAnimation.h"
#include "animation/RotateAnimation.h"
#include "animation/ScaleAnimation.h"
#include "animation/ShaderAnimation.h"
#include "animation/SpineCtrl.h"
#include "animation/UVAnimation.h"
#include "animation/ValueAnimation.h"
#include "bind/ClassList.h"
#include "startup/HostClasses.h"

namespace redoubt {

// Hands out one shared list. The function-local static is built on the first call and the same
// reference is returned afterwards, so callers may keep it for the life of the program.
const engine::ClassList& AnimationClasses() {
  static const engine::ClassList list =
      bind::ClassListOf<TrunkAnimation, FrameAnimation, TTweenAnimation, ScaleAnimation, AnimationTool, CurveManager, CurveItem,
                        GuideImagePlayer, CameraShake, Bezier, BezierGroup, RotateAnimation, ShaderAnimation,
                        MatColorAnimation, MatUVAnimation, LineAnimation, RTLineAnimation, BezierLineAnimation,
                        FantasyLineAnimation, ValueAnimation, AnimGroup, ShakeAnimation, OrvelAnimation, UVAnimation,
                        SpineCtrl, SpineCtrl3D, AlphaAnimation, ColorAnimation, PopupAnim, ImageAnimation,
                        SpriteAnimation, TextAnimation>(
          "animation",
          {engine::DeclareEnum<TweenPlayType>("TweenPlayType", {{"Normal", TweenPlayType::Normal},
                                                                {"PingPong", TweenPlayType::PingPong}}),
           engine::DeclareEnum<ShaderAnimationType>("ShaderAnimationType", {{"Float", ShaderAnimationType::Float},
                                                                            {"Vector", ShaderAnimationType::Vector},
                                                                            {"Color", ShaderAnimationType::Color}})});
  return list;
}

}  // namespace redoubt
