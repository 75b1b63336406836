-- Engine objects from scripts: weak references, errors naming class and member, coroutines on frame tasks.
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "check.lua")

local go = GameObject("probe")
local t = go.transform
eq(GameObject.Find("probe"), go, "one userdata per engine object")
go:SetActive(false)
eq(GameObject.Find("probe"), nil, "inactive objects are not found")
go:SetActive(true)
Object.Destroy(go)
check(not IsNull(go), "destroying waits for the end of the frame")

local frames = 0
StartCoroutine(function()
  coroutine.yield()  -- the next frame resumes after its updates, before its end-of-frame destroys
  check(not IsNull(go), "still there during the frame after Destroy")
  coroutine.yield()
  check(IsNull(go), "a destroyed object reads as null")
  check(IsNull(t), "and so do its components")
  fails(function() go:SetActive(true) end, "cannot use an object after it was destroyed (GameObject.SetActive)",
        "using a destroyed object")
  fails(function() return t.position end, "Transform.position", "a destroyed component names its class and member")
  local start = Time.frameCount
  coroutine.yield(0.1)  -- seconds of scaled time
  check(Time.frameCount > start, "a coroutine waits on a frame task and resumes on the frame loop")
  done()
end)
