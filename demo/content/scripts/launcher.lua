-- The demo's launcher: bring the content up to date, then play.
local update = require("demo/update")
local game = require("demo/game")

-- Listening makes the toolbox's service, whose next frame carries out a MarkReStart.
LuaHelper.ListenGameQuit(function() print("[demo] the game is quitting") end)

print(string.format("[demo] launcher: package %s, content %s, release %s", Application.version,
  AppConfig.instance.version, tostring(RELEASE)))

update.Run(function(restarting)
  if not restarting then game.Run() end
end)
