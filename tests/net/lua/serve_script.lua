-- A server script for `redoubt serve --script`: greets each client, answers type t with type t + 1
-- (the int doubled, then the count of packets so far), and closes the client on type 9.
local server = ServeScript.instance()
local seen = 0

server.onConnect = function(client)
  local hello = Packet(500)
  hello:WriteString("welcome " .. client.id)
  client:Send(hello)
end

server.onPacket = function(client, p)
  seen = seen + 1
  if p.Type == 9 then
    client:Close()
    return
  end
  local reply = Packet(p.Type + 1)
  reply:WriteInt(p:ReadInt() * 2)
  reply:WriteInt(seen)
  client:Send(reply)
end

server.onClose = function(client)
  print("closed " .. client.id)
end
