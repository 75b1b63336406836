-- Followers from scripts: the items a Keep call registers are readable as UIChildTransformMgr.FollowItem
-- values, and an assigned list replaces them.
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "check.lua")

local leader = GameObject("unit")
local mgr = leader:AddComponent(UIChildTransformMgr)
local plate = GameObject("plate")
plate.transform.localPosition = Vector3(3, 4, 0)
mgr:KeepPosFollow(plate)
mgr:KeepScaleFollow(plate)
local items = mgr.follows
eq(#items, 1, "one item per follower")
local item = items[1]
check(item.obj == plate, "the item names its follower")
check(item.followPosition and item.followScale and item.followActive, "both Keep calls are on the one item")
check(not item.followAngle, "no angle was asked for")
eq(item.posOffset.x, 3, "the offset in the follower's parent space")
check(type(UIChildTransformMgr.FollowItem) == "table", "the item's type is nested in the manager's table")

local follow = GameObject("label", RectTransform):AddComponent(FollowGameObject)
check(follow.rt == follow.gameObject.transform, "the follower's own rect")

item.followScale = false
mgr.follows = {item}
check(not mgr.follows[1].followScale, "an assigned list replaces the items")
mgr.follows = {}
eq(#mgr.follows, 0, "and may empty them")
done()
