-- The game itself, such as it is: log in to the game server, trade a few messages, quit.
local config = require("demo/config")
local game = {}

game.greeting = require("demo/greeting")

local LOGIN, WELCOME, CHAT, BYE = 1001, 1002, 1003, 1004

function game.Run()
  print("[demo] " .. game.greeting .. " (content " .. AppConfig.instance.version .. ")")
  Loader.LoadAsset("welcome", function(asset) print("[demo] " .. (asset.text:gsub("%s+$", ""))) end,
    function() print("[demo] the welcome text did not load") end)
  if #config.gameServers == 0 then
    print("[demo] no game server configured: offline, quitting")
    return Application.Quit(0)
  end
  local host, port = string.match(config.gameServers[1], "^(.-):(%d+)$")
  local net = WarNet.instance
  local said = 0
  net.onNetEvent = function(event)
    if event == NetEventType.CONNECT then
      print("[demo] connected to " .. config.gameServers[1])
      local login = Packet(LOGIN)
      login:WriteString("demo-player")
      login:WriteInt(os.time())
      net:Send(login)
    elseif event == NetEventType.CLOSE or event == NetEventType.CONNECT_ERROR then
      if said < 3 then print("[demo] the game server is not there: offline, quitting") end
      Application.Quit(0)
    end
  end
  local function Chat()
    local chat = Packet(CHAT)
    chat:WriteString("message " .. (said + 1) .. " from " .. game.greeting)
    net:Send(chat)
  end
  -- The reference server echoes every packet; a scripted one answers the login with a welcome.
  net.onReceivePacketEvent = function(packet)
    if packet.Type == LOGIN or packet.Type == WELCOME then
      print("[demo] logged in as " .. packet:ReadString())
      Chat()
    elseif packet.Type == CHAT then
      said = said + 1
      print("[demo] echo " .. said .. ": " .. packet:ReadString())
      if said < 3 then Chat() else net:Send(Packet(BYE)) end
    elseif packet.Type == BYE then
      print("[demo] the server says goodbye")
      net:Close()
      Application.Quit(0)
    end
  end
  net:Connect(host, tonumber(port), false)
end

return game
