-- A few assertions for the Lua tests. Every test ends with done(), which quits with code 0.
local failures = 0

function check(cond, what)
  if not cond then
    failures = failures + 1
    print("FAILED: " .. tostring(what) .. "\n" .. debug.traceback("", 2))
  end
end

function eq(actual, expected, what)
  check(actual == expected, (what or "value") .. ": expected " .. tostring(expected) .. ", got " .. tostring(actual))
end

function fails(f, fragment, what)
  local ok, err = pcall(f)
  check(not ok, (what or "call") .. " should fail")
  if not ok and fragment then
    check(tostring(err):find(fragment, 1, true), (what or "call") .. ": error '" .. tostring(err) .. "' lacks '" .. fragment .. "'")
  end
end

function done()
  if failures > 0 then
    error(failures .. " check(s) failed", 0)
  end
  print("all checks passed")
  Application.Quit(0)
end

-- An event system, an overlay canvas and on it one image of `size` with its lower-left corner at
-- the screen's, centred at `centre` (screen pixels): something injected input can press.
function pressableRect(name, size, centre)
  GameObject("EventSystem"):AddComponent(EventSystem)
  local canvasObject = GameObject("Canvas", RectTransform)
  canvasObject:AddComponent(Canvas)
  local go = GameObject(name, RectTransform)
  go.transform:SetParent(canvasObject.transform, false)
  local rt = go.transform
  rt.anchorMin = Vector2(0, 0)
  rt.anchorMax = Vector2(0, 0)
  rt.sizeDelta = size
  rt.anchoredPosition = centre
  go:AddComponent(Image)
  return go
end
