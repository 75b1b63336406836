// Many connections at once through the reference server (`redoubt serve`, started as its own
// process): every echoed packet comes back whole and in order, and every worker thread ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/Log.h"
#include "net/ConnectionProxy.h"
#include "tests/net/ConnectionTestPeers.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using namespace nettest;

namespace {

// The full load in optimised builds; a smaller form under the sanitizers and without optimisation.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kConnections = 100, kPackets = 500;
#elif !defined(NDEBUG)
constexpr int kConnections = 200, kPackets = 1000;
#else
constexpr int kConnections = 200, kPackets = 5000;
#endif
constexpr int kWindow = 16;  // packets in flight per connection
constexpr int32_t kType = 77;
constexpr int kMaxPayload = Packet::BufferSize - 8 - 4;  // after the header and the sequence number

uint64_t Mix(uint64_t x) {  // splitmix64
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// The random payload of packet `seq` of connection `id`, the same on both ends. Sizes are spread
// evenly over orders of magnitude, 0 to the largest payload, as game traffic is mostly small packets.
engine::Bytes Payload(int id, int seq) {
  uint64_t state = Mix((uint64_t(id) << 32) | uint32_t(seq));
  double u = static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
  engine::Bytes out(static_cast<size_t>(std::exp(u * std::log(kMaxPayload + 1.0))) - 1);
  for (auto& b : out) b = static_cast<uint8_t>((state = Mix(state)) >> 56);
  return out;
}

struct Client {
  int id = 0;
  std::shared_ptr<ConnectionProxy> cp;
  int sent = 0;  // receive thread only, once connected
  std::atomic<int> received{0};
  std::atomic<int> faults{0};
  std::atomic<bool> ended{false};

  void SendNext() {
    auto p = std::make_shared<Packet>(kType);
    p->WriteInt(sent);
    p->WriteBytes(Payload(id, sent));
    ++sent;
    cp->Send(std::move(p));
  }
  void Check(Packet& p) {
    int seq = received.load();
    engine::Bytes expected = Payload(id, seq);
    bool good = p.Type() == kType && p.Size() == static_cast<int32_t>(4 + 4 + expected.size()) && p.ReadInt() == seq;
    auto bytes = p.ReadBytes(static_cast<int32_t>(expected.size()));
    if (!good || !bytes || *bytes != expected) ++faults;
    received.store(seq + 1);
    if (sent < kPackets) SendNext();
  }
};

TEST(ConnectionLoad, ManyConnectionsEchoEveryPacketWholeAndInOrder) {
  testkit::UseDevSettings();
  engine::LogCapture log;
  std::thread([] {}).join();  // a sanitizer's runtime starts its helper thread with the first thread
  size_t threadsBefore = ThreadCount();
  ServeProcess server;
  ASSERT_EQ(server.firstLine(), "redoubt serve: listening on 127.0.0.1:" + std::to_string(server.port()));

  std::vector<std::unique_ptr<Client>> clients;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kConnections; ++i) {
    auto c = std::make_unique<Client>();
    c->id = i;
    c->cp = ConnectionProxy::Create();
    Client* raw = c.get();
    c->cp->onConnectEvent = [raw] {
      for (int k = 0; k < kWindow; ++k) raw->SendNext();
    };
    c->cp->onReceiveEvent = [raw](std::shared_ptr<Packet> p) { raw->Check(*p); };
    c->cp->onCloseEvent = [raw] { raw->ended = true; };
    c->cp->onConnectErrorEvent = [raw] { raw->ended = true; };
    clients.push_back(std::move(c));
  }
  for (auto& c : clients) c->cp->Connect("127.0.0.1", server.port());

  bool finished = WaitFor(
      [&] {
        return std::all_of(clients.begin(), clients.end(), [](auto& c) { return c->received == kPackets || c->ended; });
      },
      120s);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(finished);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "[CONNECT ERROR]"), 0);
  for (auto& c : clients) {
    EXPECT_EQ(c->received.load(), kPackets) << "connection " << c->id;
    EXPECT_EQ(c->faults.load(), 0) << "connection " << c->id;
    EXPECT_FALSE(c->ended) << "connection " << c->id << " ended early";
  }
  std::printf("%d connections x %d packets echoed in %.2f s\n", kConnections, kPackets, seconds);

  for (auto& c : clients) c->cp->Close();
  for (auto& c : clients) EXPECT_TRUE(WaitFor([&] { return c->cp.use_count() == 1; })) << "connection " << c->id;
  EXPECT_TRUE(WaitFor([&] { return ThreadCount() <= threadsBefore; })) << ThreadCount() << " threads, " << threadsBefore << " before";
  EXPECT_EQ(server.Stop(SIGTERM), 0);
  std::string rest = server.ReadRest();
  EXPECT_NE(rest.find("redoubt serve: stopped"), std::string::npos) << rest;
}

}  // namespace
