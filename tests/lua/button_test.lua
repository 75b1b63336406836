-- A button pressed by injected input (button_test.input, fed by `redoubt script --input`) calls its
-- click listener; a listener removed with RemoveAllListeners is not called.
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "check.lua")

local go = pressableRect("OK", Vector2(100, 100), Vector2(50, 50))
local button = go:AddComponent(Button)
check(button.interactable, "a new button is interactable")

local clicks = 0
button.onClick:AddListener(function() clicks = clicks + 1 end)

StartCoroutine(function()
  for _ = 1, 12 do coroutine.yield() end
  eq(clicks, 1, "the injected click reached the listener")
  check(EventSystem.current:IsPointerOverGameObject(), "the pointer rests over the button")
  button.onClick:RemoveAllListeners()
  for _ = 1, 12 do coroutine.yield() end
  eq(clicks, 1, "the second click has no listener left")
  done()
end)
