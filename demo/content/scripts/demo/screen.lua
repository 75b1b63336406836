-- The demo's one screen (the template "demo/screen"): the emblem, the title, the update's status and
-- progress bar, and a play button. A package without the screen's fonts plays without it.
local screen = {}

local function Find(path)
  local go = GameObject.Find("DemoScreen/" .. path)
  return go
end

function screen.Show()
  local template = Resources.Load("demo/screen")
  if template == nil then
    print("[demo] this package has no screen: playing without one")
    return
  end
  screen.root = Object.Instantiate(template)
  -- The play button is a real button: a click (a person in `redoubt run --window`) answers here.
  local play = Find("PlayButton"):GetComponent(Button)
  play.onClick:AddListener(function()
    print("[demo] play pressed")
    screen.SetStatus("Let's play!")
  end)
  print("[demo] screen shown; play button interactable: " .. tostring(play.interactable))
end

function screen.SetStatus(text, fraction)
  if screen.root == nil then return end
  Find("Status"):GetComponent(Text).text = text
  if fraction then Find("Progress/Fill"):GetComponent(Image).fillAmount = fraction end
end

return screen
