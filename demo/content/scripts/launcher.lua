-- The demo's launcher: bring the content up to date, then play.
local update = require("demo/update")
local game = require("demo/game")
local screen = require("demo/screen")

-- Listening makes the toolbox's service, whose next frame carries out a MarkReStart.
LuaHelper.ListenGameQuit(function() print("[demo] the game is quitting") end)

print(string.format("[demo] launcher: package %s, content %s, release %s", Application.version,
  AppConfig.instance.version, tostring(RELEASE)))

screen.Show()
screen.SetStatus("Checking for updates…", 0)
update.onProgress = screen.SetStatus
update.Run(function(restarting)
  if restarting then return screen.SetStatus("Update installed: restarting", 1) end
  screen.SetStatus("Content " .. AppConfig.instance.version .. " · " .. game.greeting, 1)
  game.Run()
end)
