-- The world map from scripts: a road graph built from scene objects, routes, and a troop that
-- marches, is redirected halfway and arrives.
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "check.lua")

local function child(parent, name)
  local go = GameObject(name)
  go.transform:SetParent(parent.transform, false)
  return go
end

-- 1 — 2 — 3 along x, roads 100 long, and a detour 1 — 4 — 3 of 120 + 120.
local root = GameObject("world")
local map = root:AddComponent(GMap)
local nodes = child(child(root, "nodes"), "plain")
local at = {}
for id, pos in pairs({[1] = Vector3(0, 0, 0), [2] = Vector3(100, 0, 0), [3] = Vector3(200, 0, 0), [4] = Vector3(100, 66.33, 0)}) do
  at[id] = child(nodes, tostring(id)).transform
  at[id].position = pos
end
local roads = child(child(root, "roads"), "plain")
for _, name in ipairs({"1_2", "2_3", "1_4", "4_3"}) do
  local a, b = name:match("(%d+)_(%d+)")
  local curve = child(roads, name):AddComponent(RoadBezier)
  curve.startPos = at[tonumber(a)]
  curve.endPos = at[tonumber(b)]
  curve:ResetPoint()
  curve:CalcLength()
  curve:CalcBezierPoint()
  eq(#curve.verts, 102, "sampled vertices of " .. name)
end
map:InitNode() map:InitRoad() map:InitLength() map:InitPath() map:Floyd()

local route = map:GetPath(1, 3)
eq(route:ToString(), "123", "the shorter way")
eq(route.length, 200, "its length")
eq(map:GetPath(3, 3):ToString(), "3", "a node to itself")
eq(#map.pathData, 16, "every pair is connected")
fails(function() map:GetRoad(1, 3) end, "no road from 1 to 3", "no direct road")

local troop = GameObject("troop")
local finder = troop:AddComponent(PathFinder)
finder.map = map
finder.node = 1
finder.speed = 200
local arrived = 0
finder.finishCallback = function() arrived = arrived + 1 end
finder:FindPath(3)

StartCoroutine(function()
  coroutine.yield(0.25)  -- about halfway along 1 → 2
  local x = troop.transform.position.x
  check(x > 20 and x < 80, "marching: " .. x)
  eq(troop.transform.localScale.x, -1, "facing right")
  finder:FindPath(1)  -- back is shorter than on
  coroutine.yield(0.5)
  eq(arrived, 1, "arrived back")
  eq(finder.node, 1, "at the start")
  eq(troop.transform.localScale.x, 1, "facing left on the way back")
  fails(function() finder:FindPath(99) end, "no route", "an unknown destination")
  done()
end)
