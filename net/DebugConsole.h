// The network half of the Lua debugging console: a listener on 127.0.0.1 for one debugging tool,
// the take-over of its socket as a connection in which the tool plays the server's part (it sends
// the handshake), and the queue of what the tool sends. The Lua half runs type-99 packets as code
// and forwards the Lua state's output with LuaLog.
//
// Any local process can reach a loopback port and the console runs whatever Lua it is sent, so
// Start listens only when the settings allow it ("lua_debugger", off by default).
//
// Threading: the listener thread only stores the accepted socket; the connection's threads only
// append to the queue and mark the connection ended. Step and Read belong to the frame loop; Write
// and LuaLog may be called from any thread (they only queue a packet).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>

#include "net/AtomicShared.h"
#include "net/ConnectionProxy.h"
#include "net/Packet.h"
#include "net/SyncQueue.h"
#include "net/TcpSocket.h"

namespace redoubt {

class DebugConsole {
 public:
  static constexpr uint16_t kDefaultPort = 13214;
  static constexpr int32_t kRunLua = 99;
  static constexpr int32_t kLuaLine = 301;

  DebugConsole() = default;
  ~DebugConsole();
  DebugConsole(const DebugConsole&) = delete;
  DebugConsole& operator=(const DebugConsole&) = delete;

  // Listens on 127.0.0.1:port (0: any free port) when the settings allow it; otherwise logs a
  // warning and listens on nothing. False when not listening.
  bool Start(uint16_t port = kDefaultPort);
  // Stops listening and closes the tool's connection.
  void Stop();
  uint16_t port() const { return port_.load(); }

  // Frame loop: forgets an ended connection (and what it had queued), takes over a waiting tool,
  // then hands out the oldest received packet, if any — one per frame.
  std::shared_ptr<Packet> Step();
  // Frame loop: waits while nothing is queued and a tool is connected; the oldest packet, or null
  // when no tool is connected.
  std::shared_ptr<Packet> Read();
  bool connected() const { return client_.load() != nullptr; }

  // A packet of type `cmd` holding the string `s`, if a tool is connected.
  void Write(int32_t cmd, std::string_view s);
  // A type-301 line; one longer than a packet holds is cut at a character boundary.
  void LuaLog(std::string_view s);

 private:
  struct Session {
    std::shared_ptr<ConnectionProxy> proxy;
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);  // set by its threads
    // Its own queue, so a late packet of an ended connection never reaches the next tool's reader.
    std::shared_ptr<SyncQueue<std::shared_ptr<Packet>>> packetQueue = std::make_shared<SyncQueue<std::shared_ptr<Packet>>>();
  };
  void Listen();

  std::unique_ptr<TcpListener> server_;
  std::thread handle_listen;
  std::atomic<uint16_t> port_{0};
  AtomicShared<TcpSocket> _tcpClient;  // accepted, not yet taken over
  AtomicShared<ConnectionProxy> client_;
  std::shared_ptr<Session> session_;  // frame loop only
};

}  // namespace redoubt
