#include "animation/AnimationClasses.h"

#include "animation/AnimationTool.h"
#include "animation/CameraShake.h"
#include "animation/CurveManager.h"
#include "animation/GuideImagePlayer.h"
#include "animation/ScaleAnimation.h"
#include "engine/ClassDecl.h"

namespace redoubt {

void RegisterAnimationClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  engine::ClassRegistry::Add<TrunkAnimation, FrameAnimation, TTweenAnimation, ScaleAnimation, AnimationTool,
                             CurveManager, GuideImagePlayer, CameraShake>();
}

}  // namespace redoubt
