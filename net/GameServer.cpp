/*
 * Runs one accept thread plus one thread per client, all sharing a single handler. AcceptLoop adds
 * a Client to clients_ and starts Serve on it; Serve raises `done` when the session is over, and
 * the next accepted connection makes Reap join and erase it. mutex_ guards clients_ and stopping_.
 * Stop joins client threads while holding it, so nothing run by Serve, handlers included, may wait
 * for that mutex.
 */
#include "net/GameServer.h"

#include <random>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "net/ConnectionProxy.h"

namespace redoubt {

void EchoHandler::OnPacket(ServerSession& session, Packet& packet) {
  session.SendFrame(engine::ByteView(packet.GetBytes()).first(static_cast<size_t>(packet.Size())));
}

GameServer::GameServer(Options options, ServerSession::Handler& handler)
    : options_(std::move(options)),
      handler_(handler),
      mask_(Pike::GENIUS_NUMBER()),
      maxFrame_(engine::Settings::Current().Integer("net_max_frame_bytes", ConnectionProxy::kDefaultMaxFrameBytes)),
      listener_(options_.address, options_.port) {
  // Started last, when every member AcceptLoop uses has been constructed.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

GameServer::~GameServer() { Stop(); }

size_t GameServer::sessionCount() const {
  std::lock_guard lock(mutex_);
  size_t live = 0;
  // Finished clients stay in the list until the next Reap, so they are skipped here.
  for (auto& c : clients_) live += !c.done.load();
  return live;
}

void GameServer::AcceptLoop() {
  std::random_device device;
  std::mt19937 seeds(device());
  for (;;) {
    std::unique_ptr<TcpSocket> socket;
    try {
      socket = listener_.Accept();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("server: ") + e.what());
      return;
    }
    if (!socket) return;
    std::shared_ptr<TcpSocket> shared(std::move(socket));
    try {
      shared->SetNoDelay(true);
    } catch (const std::exception&) {
      // not TCP (a test's socket pair); nothing to tune
    }
    std::lock_guard lock(mutex_);
    // Catches a client accepted while Stop was setting the flag; it is dropped, not added.
    if (stopping_) return;
    // Reaping before the limit check keeps finished clients from taking up places.
    Reap();
    if (clients_.size() >= options_.maxConnections) {
      ++refused_;
      engine::Log::Warning("server: " + shared->PeerName() + " refused: " + std::to_string(clients_.size()) +
                           " clients are connected, the limit");
      shared->Shutdown();
      continue;
    }
    if (options_.idleSeconds > 0) shared->SetReceiveTimeout(options_.idleSeconds * 1000);
    auto session = std::make_shared<ServerSession>(shared, options_.seed.value_or(seeds()), mask_, maxFrame_);
    ++accepted_;
    // The thread keeps this reference; a std::list element stays put while others are added or
    // erased.
    Client& client = clients_.emplace_back();
    client.session = std::move(session);
    client.thread = std::thread([this, &client] { Serve(client); });
  }
}

void GameServer::Serve(Client& client) {
  ServerSession& session = *client.session;
  try {
    session.SendHandshake(options_.encode);
    session.Run(handler_);
  } catch (const std::exception& e) {
    engine::Log::Warning("server: " + session.peer() + ": " + e.what());
    session.Close();
  }
  // Must stay the last step: Reap joins under mutex_ once it sees this, so the wait is short.
  client.done.store(true);
}

void GameServer::Reap() {
  for (auto it = clients_.begin(); it != clients_.end();) {
    if (it->done.load()) {
      it->thread.join();
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
}

void GameServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  listener_.Shutdown();
  // With the accept thread gone, no client can be added behind the loops below.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::lock_guard lock(mutex_);
  for (auto& c : clients_) c.session->Close();
  for (auto& c : clients_) c.thread.join();
  clients_.clear();
}

}  // namespace redoubt
