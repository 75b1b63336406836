// The animation kit's classes as scripts see them.
#include "animation/AnimationClasses.h"
#include "animation/Bezier.h"
#include "animation/GuideImagePlayer.h"
#include "animation/ScaleAnimation.h"
#include "bind/Class.h"
#include "engine/anim/AnimationCurve.h"

namespace redoubt {

// Registers the whole kit, then exports a smaller set to the given Lua state. Repeated calls are
// fine for the registration step, which is idempotent.
void ExportAnimation(lua_State* L) {
  RegisterAnimationClasses();
  bind::Export<engine::AnimationCurve, TrunkAnimation, FrameAnimation, TTweenAnimation, ScaleAnimation, Bezier,
               BezierGroup, GuideImagePlayer>(L);
  // These names and values must match the TweenPlayType entry in AnimationClasses.
  bind::ExportEnum(L, engine::DeclareEnum<TweenPlayType>("TweenPlayType", {{"Normal", TweenPlayType::Normal},
                                                                           {"PingPong", TweenPlayType::PingPong}}));
}

}  // namespace redoubt
