#include "net/WarNet.h"

#include <mutex>
#include <stdexcept>

#include "engine/Log.h"
#include "startup/SingtonMng.h"

namespace redoubt {

// One Connect: its hosts, where it is in the list, and whether its handlers may still speak.
struct WarNet::Attempt {
  std::vector<std::string> hosts;
  int32_t port = 0;
  bool isEncode = false;
  std::shared_ptr<Inbox> inbox;
  std::weak_ptr<ConnectionProxy> cp;  // the proxy owns the handlers, which own this: no cycle

  // Held while a handler decides (never across a connect or its name lookup), so silencing waits for
  // a decision in flight. Recursive: a close inside a handler reports on the same thread.
  std::recursive_mutex mutex;
  bool silenced = false;
  size_t index = 0;
  bool encoder = false;  // the encrypted handshake packet has arrived
};

WarNet* WarNet::instance() { return SingtonMng::GetMono<WarNet>(); }

void WarNet::SingtonInit() {
  if (!inbox_) inbox_ = std::make_shared<Inbox>();
}

void WarNet::Connect(const std::string& host, int32_t port, bool isEncode) {
  Connect(std::vector<std::string>{host}, port, isEncode);
}

void WarNet::Connect(const std::vector<std::string>& host, int32_t port, bool isEncode) {
  Clear();
  if (host.empty()) throw std::out_of_range("WarNet.Connect: the host list is empty");
  SingtonInit();
  auto attempt = std::make_shared<Attempt>();
  attempt->hosts = host;
  attempt->port = port;
  attempt->isEncode = isEncode;
  attempt->inbox = inbox_;
  cp_ = ConnectionProxy::Create();
  attempt->cp = cp_;
  attempt_ = attempt;
  Wire(attempt, *cp_);
  cp_->Connect(host[0], port);
}

void WarNet::Wire(const std::shared_ptr<Attempt>& attempt, ConnectionProxy& cp) {
  cp.onCloseEvent = [attempt] {
    std::lock_guard lock(attempt->mutex);
    if (!attempt->silenced) attempt->inbox->eventQueue.Push(NetEventType::CLOSE);
  };
  cp.onConnectErrorEvent = [attempt] {
    std::string next;
    {
      std::lock_guard lock(attempt->mutex);
      if (attempt->silenced) return;
      if (++attempt->index >= attempt->hosts.size()) return attempt->inbox->eventQueue.Push(NetEventType::CONNECT_ERROR);
      next = attempt->hosts[attempt->index];
    }
    // Outside the lock: the connect resolves the name, and the frame loop's Connect, Clear or
    // destroy must not wait for a lookup.
    auto proxy = attempt->cp.lock();
    if (!proxy) return;
    proxy->Connect(next, attempt->port);
    std::lock_guard lock(attempt->mutex);
    if (attempt->silenced) proxy->Close();  // silenced during the lookup: the new attempt ends too
  };
  cp.onConnectEvent = [attempt] {
    std::lock_guard lock(attempt->mutex);
    if (!attempt->silenced && !attempt->isEncode) attempt->inbox->eventQueue.Push(NetEventType::CONNECT);
  };
  cp.onReceiveEvent = [attempt](PacketPtr p) {
    std::lock_guard lock(attempt->mutex);
    if (attempt->silenced) return;
    if (!attempt->isEncode || attempt->encoder) {
      attempt->inbox->packetQueue.Push(std::move(p));
    } else if (p->Type() == 0) {
      p->ReadUInt();  // the value carries nothing for us
      attempt->encoder = true;
      attempt->inbox->eventQueue.Push(NetEventType::CONNECT);
    } else {
      engine::Log::Error("Encrypt Shake Error");
      attempt->inbox->eventQueue.Push(NetEventType::CONNECT_ERROR);
    }
  };
}

void WarNet::Send(PacketPtr p) {
  if (cp_) cp_->Send(std::move(p));
}

void WarNet::Close() {
  if (cp_) cp_->Close();
}

void WarNet::Clear() {
  if (!cp_) return;
  {
    std::lock_guard lock(attempt_->mutex);
    attempt_->silenced = true;
  }
  auto cp = std::move(cp_);
  attempt_.reset();
  cp->Close();
}

size_t WarNet::QueuedEvents() const { return inbox_ ? inbox_->eventQueue.Size() : 0; }
size_t WarNet::QueuedPackets() const { return inbox_ ? inbox_->packetQueue.Size() : 0; }

void WarNet::Update() {
  if (noNet || !inbox_) return;
  for (int i = 0; i < 3; ++i) {
    auto event = inbox_->eventQueue.TryPop();
    if (!event) break;
    if (onNetEvent) onNetEvent(*event);
  }
  for (int i = 0; i < 3; ++i) {
    auto packet = inbox_->packetQueue.TryPop();
    if (!packet) break;
    if (onReceivePacketEvent) onReceivePacketEvent(std::move(*packet));
  }
}

void WarNet::OnDestroy() { Clear(); }

}  // namespace redoubt
