-- The animation kit from scripts: tweens with their own curves, callbacks, repeats and frame tasks.
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "check.lua")

local curve = AnimationCurve()
curve:AddKey(0, 0, 0, 0)
curve:AddKey(1, 2, 0, 0)
eq(curve.length, 2, "curve keys")
eq(curve:Evaluate(0.5), 1, "curve midpoint")

local go = GameObject("tweened")
local scale = go:AddComponent(ScaleAnimation)
eq(scale.tweenType, TweenPlayType.Normal, "default tween type")
eq(scale.duration, 1, "default duration")
check(math.abs(scale.animationCurve:Evaluate(0.5) - 0.675) < 1e-6, "each tween has the default curve")
eq(scale.isPlaying, false, "not playing before Play")
fails(function() scale.isPlaying = true end, "isPlaying", "isPlaying is read only")

scale.animationCurve = curve
scale.from = Vector3(1, 1, 1)
scale.to = Vector3(2, 2, 2)
scale.duration = 0.2
scale:SetRepeat(1)
local finished = 0
scale.finishedCallBack = function(a)
  eq(a, scale, "the callback gets the animation")
  finished = finished + 1
end
fails(function() return scale.finishedCallBack end, "finishedCallBack", "the finished callback is write only")
local ticks = 0
scale.intervalCallBack = function() ticks = ticks + 1 end

local group = BezierGroup()
group:AddBezier(Bezier(Vector3(0, 0, 0), Vector3(10, 0, 0)))
group:AddBezier(Bezier(Vector3(10, 0, 0), Vector3(10, 0, 0)))
group:AddBezier(Bezier(Vector3(10, 0, 0), Vector3(10, 30, 0)))
eq(group:CalLenth(), 40, "a coinciding straight segment is dropped")
eq(group:GetPointAtTime(0.5).y, 10, "a third along the second segment")
eq(BezierLineAnimation.GetPointAtTime(Vector3(0, 0, 0), Vector3(1, 2, 0), Vector3(2, 0, 0), 0.5).y, 1, "quadratic point")

local value = GameObject("value"):AddComponent(ValueAnimation)
value.from, value.to = 10, 20
value.duration = 0
value:Play(0)
eq(value.cur, 20, "a 0-second value tween ends at its end value")
eq(ShaderAnimationType.Vector, 1, "shader animation types")

StartCoroutine(function()
  coroutine.yield(scale:YieldPlay())
  eq(scale.isPlaying, false, "YieldPlay waits for the end")
  eq(finished, 1, "finished once after two runs")
  check(ticks > 2, "interval callback on every update")
  eq(go.transform.localScale.x, 3, "the curve's end value (2) is applied unclamped")
  scale:Stop(0)
  eq(scale.currentFrame, 0, "Stop shows the frame")
  eq(go.transform.localScale.x, 1, "Stop(0) shows the start")
  scale.isClock = false
  scale.duration = 0
  scale:Play(0)
  eq(scale.isPlaying, false, "a 0-second tween ends at once")
  eq(go.transform.localScale.x, 1, "at its end value backward")

  -- A script's writes to a playing tween reach its next frame.
  local long = GameObject("long"):AddComponent(ScaleAnimation)
  long.from, long.to = Vector3(1, 1, 1), Vector3(2, 2, 2)
  long.duration = 1000
  long.isLoop = true
  long:Play(0)
  coroutine.yield()
  coroutine.yield()
  long.to = Vector3(5, 5, 5)
  long.fframe = 500
  coroutine.yield()
  local shown = long.transform.localScale.x
  check(math.abs(shown - (1 + 4 * long.animationCurve:Evaluate(0.5))) < 1e-3, "the new end and clock are shown: " .. shown)
  check(long.fframe > 500, "the clock runs on from the written position")
  done()
end)
