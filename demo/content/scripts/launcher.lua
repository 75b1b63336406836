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
-- The store's answers carry purchase tokens: the demo prints what it learnt, never the token.
local function code(answer) return answer:match('"code":(%-?%d+)') end
local pay = TovrimaSDK_GooglePlayPay.instance
pay:Init()
pay:ConnectBilling(function(connected)
  if code(connected) ~= "0" then return print("[demo] the store refused the connection: code " .. tostring(code(connected))) end
  pay:Buy("demo_gems_100", function(answer)
    local token = answer:match('"purchaseToken":"([^"]+)"')
    print(string.format("[demo] purchase answer: code %s, %s %s, a token of %d characters", tostring(code(answer)),
      tostring(answer:match('"price":"([^"]+)"')), tostring(answer:match('"currency":"([^"]+)"')), token and #token or 0))
    if token then
      pay:Consume(token, function(consumed) print("[demo] purchase consumed: code " .. tostring(code(consumed))) end)
    end
  end)
end)

screen.Show()
screen.SetStatus("Checking for updates…", 0)
update.onProgress = screen.SetStatus
update.Run(function(restarting)
  if restarting then return screen.SetStatus("Update installed: restarting", 1) end
  screen.SetStatus("Content " .. AppConfig.instance.version .. " · " .. game.greeting, 1)
  game.Run()
end)
