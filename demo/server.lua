-- The demo's game server, run by `redoubt serve --script demo/server.lua`: welcomes a login by name,
-- answers every chat line, and says goodbye when asked.
local LOGIN, WELCOME, CHAT, BYE = 1001, 1002, 1003, 1004
local server = ServeScript.instance()
local names = {}

server.onConnect = function(client)
  print("client " .. client.id .. " connected from " .. client.peer)
end

server.onPacket = function(client, packet)
  local kind = packet.Type
  if kind == LOGIN then
    names[client.id] = packet:ReadString()
    local welcome = Packet(WELCOME)
    welcome:WriteString(names[client.id])
    client:Send(welcome)
    print(names[client.id] .. " logged in")
  elseif kind == CHAT then
    local text = packet:ReadString()
    print((names[client.id] or "?") .. ": " .. text)
    local answer = Packet(CHAT)
    answer:WriteString("server heard '" .. text .. "'")
    client:Send(answer)
  elseif kind == BYE then
    client:Send(Packet(BYE))
  end
end

server.onClose = function(client)
  print((names[client.id] or ("client " .. client.id)) .. " left")
  names[client.id] = nil
end
