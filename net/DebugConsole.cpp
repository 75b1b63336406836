/*
 * Carries one debugging tool's packets between a loopback socket and the frame loop. The listener
 * thread parks an accepted socket in _tcpClient, and Step turns it into a Session once no other is
 * held. The connection's threads then fill that session's queue, which Step and Read empty. Write
 * goes the other way through the atomic client_; session_ has no lock.
 */
#include "net/DebugConsole.h"

#include <chrono>
#include <future>

#include "engine/Log.h"
#include "engine/Settings.h"

namespace redoubt {

using engine::Log;

DebugConsole::~DebugConsole() { Stop(); }

bool DebugConsole::Start(uint16_t port) {
  if (server_) return true;
  if (!engine::Settings::HasCurrent() || !engine::Settings::Current().Boolean("lua_debugger", false)) {
    Log::Warning("SLuaBreakPoint: the Lua debugger is off in the settings (\"lua_debugger\"); not listening");
    return false;
  }
  // The listener is made on its own thread, as it will accept there; its failure is logged there.
  std::promise<bool> listening;
  auto ready = listening.get_future();
  handle_listen = std::thread([this, port, &listening] {
    try {
      server_ = std::make_unique<TcpListener>("127.0.0.1", port);
      port_ = server_->port();
      Log::Info("SLuaBreakPoint: listening on 127.0.0.1:" + std::to_string(port_.load()));
    } catch (const std::exception& e) {
      Log::Error(std::string("SLuaBreakPoint: ") + e.what());
      listening.set_value(false);
      return;
    }
    listening.set_value(true);
    Listen();
  });
  // Waits until the thread has made its listener or failed. On failure server_ stays null and the
  // thread is joined, so Start can be tried again.
  if (ready.get()) return true;
  handle_listen.join();
  return false;
}

void DebugConsole::Listen() {
  for (;;) {
    std::unique_ptr<TcpSocket> socket;
    try {
      socket = server_->Accept();
    } catch (const std::exception& e) {
      Log::Error(std::string("SLuaBreakPoint: ") + e.what());
      return;
    }
    if (!socket) return;  // stopped
    Log::Info(socket->PeerName() + " Connected!");
    _tcpClient.store(std::move(socket));  // replaces one still waiting
  }
}

// Shutdown makes Accept return null; only after the join is Listen done with server_ and
// _tcpClient, so both are cleared then. Touches session_, so call it from the frame loop's thread.
void DebugConsole::Stop() {
  if (server_) server_->Shutdown();
  if (handle_listen.joinable()) handle_listen.join();
  server_.reset();
  _tcpClient.store(nullptr);
  if (auto proxy = client_.exchange(nullptr)) proxy->Close();
  session_.reset();
}

std::shared_ptr<Packet> DebugConsole::Step() {
  if (session_ && *session_->ended) {  // its queue goes with it
    client_.store(nullptr);
    session_.reset();
  }
  if (!session_) {
    if (auto socket = _tcpClient.exchange(nullptr)) {
      Log::Info("==============Debugger Connected==============");
      auto session = std::make_shared<Session>();
      session->proxy = ConnectionProxy::Create();
      // The handlers hold the queue and the flag, not the session: the session owns the proxy, so
      // capturing it would form a cycle that is never freed.
      auto queue = session->packetQueue;
      session->proxy->onReceiveEvent = [queue](std::shared_ptr<Packet> p) { queue->Push(std::move(p)); };
      session->proxy->onCloseEvent = [ended = session->ended] { *ended = true; };
      session->proxy->SetClient(std::move(socket));
      client_.store(session->proxy);
      session_ = std::move(session);
    }
  }
  if (!session_) return nullptr;
  auto next = session_->packetQueue->TryPop();
  return next ? *next : nullptr;
}

std::shared_ptr<Packet> DebugConsole::Read() {
  // Packets queued before the connection ended are still handed out, one per call, then null.
  while (session_ && !*session_->ended && session_->packetQueue->Empty())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!session_) return nullptr;
  auto next = session_->packetQueue->TryPop();
  return next ? *next : nullptr;
}

void DebugConsole::Write(int32_t cmd, std::string_view s) {
  auto proxy = client_.load();
  if (!proxy) return;
  auto p = std::make_shared<Packet>(cmd);
  p->WriteString(s);
  proxy->Send(std::move(p));
}

void DebugConsole::LuaLog(std::string_view s) {
  constexpr size_t kMaxText = Packet::BufferSize - 8 - 2;  // after the header and the string's count
  if (s.size() > kMaxText) {
    // s[cut] is the first byte dropped; a three-byte character starting at kMaxText - 1 moves the
    // cut back by one and goes whole.
    size_t cut = kMaxText;
    while (cut > 0 && (static_cast<uint8_t>(s[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 sequence
    s = s.substr(0, cut);
  }
  Write(kLuaLine, s);
}

}  // namespace redoubt
