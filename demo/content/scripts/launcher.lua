-- The demo's launcher: bring the content up to date, then play.
local update = require("demo/update")
local game = require("demo/game")
local screen = require("demo/screen")

-- Listening makes the toolbox's service, whose next frame carries out a MarkReStart.
LuaHelper.ListenGameQuit(function() print("[demo] the game is quitting") end)

print(string.format("[demo] launcher: package %s, content %s, release %s", Application.version,
  AppConfig.instance.version, tostring(RELEASE)))

-- A rewarded ad and a purchase against this machine's simulated ad network and store.
local ads = TovrimaSDK_AppLovinMAX.instance
ads:Init(function()
  ads:LoadAwardVideo("demo_rewarded", "", "gold", 10, "", function(ad)
    ad:Play(function(event) print("[demo] rewarded ad: " .. event) end, "launcher")
  end, function(msg, code) print("[demo] rewarded ad failed: " .. msg .. " " .. code) end)
end)
local pay = TovrimaSDK_GooglePlayPay.instance
pay:Init()
pay:Buy("demo_gems_100", function(answer) print("[demo] purchase answer: " .. answer) end)

screen.Show()
screen.SetStatus("Checking for updates…", 0)
update.onProgress = screen.SetStatus
update.Run(function(restarting)
  if restarting then return screen.SetStatus("Update installed: restarting", 1) end
  screen.SetStatus("Content " .. AppConfig.instance.version .. " · " .. game.greeting, 1)
  game.Run()
end)
