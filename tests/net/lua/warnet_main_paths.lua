-- The network service's main paths as the game's scripts use them, against `redoubt serve --encode`.
-- PORT (the server's port) and CHECK (the assertion helpers) are set by the test that runs this file.
dofile(CHECK)

local net = WarNet.instance
local events = {}
local replies = 0

eq(WarNet.noNet, false, "noNet starts off")
net:Send(Packet(1))  -- no connection yet: nothing happens

net.onNetEvent = function(e)
  events[#events + 1] = e
  if e == NetEventType.CONNECT then
    for i = 1, 5 do
      local p = Packet(1000 + i)
      p:WriteInt(i * 7)
      p:WriteString("héllo " .. i)
      net:Send(p)
    end
  elseif e == NetEventType.CLOSE then
    eq(table.concat(events, ","), "0,2", "CONNECT once, then CLOSE once")
    eq(replies, 5, "every packet came back")
    done()
  end
end

net.onReceivePacketEvent = function(p)
  replies = replies + 1
  eq(p.Type, 1000 + replies, "replies in send order")
  eq(p:ReadInt(), replies * 7, "the int field")
  eq(p:ReadString(), "héllo " .. replies, "the string field")
  if replies == 5 then net:Close() end
end

-- The first host does not resolve; the encrypted handshake packet never reaches this script.
net:Connect({"nohost.invalid", "127.0.0.1"}, PORT, true)
