-- A list scrolled by an injected drag (scroller_test.input): the position follows the pointer, the
-- end-of-drag callbacks run, and scripts may settle a drag without pointer data.
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "check.lua")

local go = pressableRect("list", Vector2(200, 400), Vector2(100, 200))
local list = go:AddComponent(TScroller)
local report = go:AddComponent(TScrollEvent)
list:SetContentSize(1000)
eq(list:GetFlag(), 1, "a new scroller is vertical")

local ends, lastDelta = 0, nil
list.endDragHandler = function() ends = ends + 1 end
report.onEndDrag = function(d) lastDelta = d end

StartCoroutine(function()
  for _ = 1, 60 do coroutine.yield() end  -- past the inertia
  eq(list.maskSize, 400, "the visible size is the rect's height")
  -- 40 units dragged past the threshold, then the inertia carried it on
  check(list.currentPos < -40 and list.currentPos > -80, "the drag scrolled: " .. list.currentPos)
  eq(ends, 1, "the end-of-drag handler ran")
  eq(lastDelta and lastDelta.y, 10, "the last movement was reported")
  check(list.receiver == nil, "no receiver above")
  local at = list.currentPos
  list:OnEndDrag(nil)  -- a scripted end: settles and reports, but starts no inertia
  eq(ends, 2, "a scripted end reports too")
  coroutine.yield()
  eq(list.currentPos, at, "no inertia without pointer data")
  list:ScrollToPos(-2000, 0)
  eq(list.currentPos, -600, "a scroll is clamped to the content's end")
  done()
end)
