// Peers that try to exhaust the host: frame lengths announced and never sent, many connections,
// silent connections. Memory grows with the bytes that arrive, and `redoubt serve` serves a bounded
// number of clients and closes those that say nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "net/ConnectionProxy.h"
#include "tests/net/ConnectionTestPeers.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using namespace nettest;

namespace {

constexpr int kAttackers = 16;
constexpr uint32_t kAnnounced = 64u << 20;  // the largest frame the settings allow
constexpr int64_t kMiB = 1024;               // /proc counts KiB
// Sanitizers add shadow memory and fatter threads; the fault this guards against costs a gibibyte.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int64_t kSlack = 4;
#else
constexpr int64_t kSlack = 1;
#endif

// A length field announcing kAnnounced bytes of body, enciphered as the first frame after the handshake.
engine::Bytes AnnouncedHeader(uint32_t seed) {
  PeerCipher cipher(seed);
  engine::Bytes header;
  PutBigEndian(header, kAnnounced);
  Pike::ctx_encode(cipher.send, header);
  return header;
}

bool ReadHandshake(TcpSocket& socket, uint32_t* seed = nullptr) {
  uint8_t handshake[12];
  if (!socket.ReadFull(handshake, 12)) return false;
  if (seed) *seed = (uint32_t{handshake[8]} << 24) | (uint32_t{handshake[9]} << 16) | (uint32_t{handshake[10]} << 8) | handshake[11];
  return true;
}

class ConnectionLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override { testkit::UseDevSettings(); }
};

TEST_F(ConnectionLimitsTest, ServeMemoryGrowsWithTheBytesThatArriveNotWithAnnouncedLengths) {
  ServeProcess server({"--seed", "7"});
  const std::string pid = std::to_string(server.pid());
  const int64_t before = ProcStatus(pid, "VmRSS");
  std::vector<std::unique_ptr<TcpSocket>> attackers;
  for (int i = 0; i < kAttackers; ++i) {
    attackers.push_back(TcpSocket::Connect("127.0.0.1", static_cast<uint16_t>(server.port())));
    ASSERT_TRUE(ReadHandshake(*attackers.back()));
    engine::Bytes header = AnnouncedHeader(7);
    header.resize(header.size() + 1000, 0x55);  // and a little of the body
    attackers.back()->WriteAll(header);
  }
  std::this_thread::sleep_for(500ms);
  const int64_t peak = ProcStatus(pid, "VmHWM");
  EXPECT_LT(peak - before, 48 * kMiB * kSlack) << "peak " << peak << " KiB from " << before << " KiB";

  // A real large frame still arrives whole: the echo returns it.
  auto client = TcpSocket::Connect("127.0.0.1", static_cast<uint16_t>(server.port()));
  ASSERT_TRUE(ReadHandshake(*client));
  PeerCipher mine(7);
  engine::Bytes payload(3 << 20);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 31);
  client->WriteAll(Frame(mine.send, 42, payload));
  engine::Bytes echoed(4 + 4 + payload.size());
  ASSERT_TRUE(client->ReadFull(echoed.data(), echoed.size()));
  Pike::ctx_encode(mine.receive, echoed);
  EXPECT_EQ(engine::Bytes(echoed.begin() + 8, echoed.end()), payload);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST_F(ConnectionLimitsTest, AConnectionsMemoryGrowsWithTheBytesThatArriveNotWithAnnouncedLengths) {
  std::vector<std::unique_ptr<ScriptedPeer>> servers;
  std::vector<std::shared_ptr<ConnectionProxy>> connections;
  engine::LogCapture log;  // sixteen connections' lines
  const int64_t before = ProcStatus("self", "VmRSS");
  for (int i = 0; i < kAttackers; ++i) {
    servers.push_back(std::make_unique<ScriptedPeer>([](TcpSocket& s) {
      s.WriteAll(Handshake(9));
      engine::Bytes header = AnnouncedHeader(9);
      header.resize(header.size() + 300000, 0x55);  // more than the first buffer, far less than announced
      s.WriteAll(header);
    }));
    connections.push_back(ConnectionProxy::Create());
    connections.back()->Connect("127.0.0.1", servers.back()->port());
  }
  ASSERT_TRUE(WaitFor([&] {
    for (auto& s : servers)
      if (!s->done()) return false;
    return true;
  }, 10s));
  std::this_thread::sleep_for(300ms);
  const int64_t grown = ProcStatus("self", "VmRSS") - before;
  EXPECT_LT(grown, 96 * kMiB * kSlack) << grown << " KiB for " << kAttackers << " connections";
  for (auto& c : connections) c->Close();
}

TEST_F(ConnectionLimitsTest, ServeServesAtMostItsConnectionLimitAndClosesSilentClients) {
  constexpr int kLimit = 8, kTried = 24;
  ServeProcess server({"--max-connections", std::to_string(kLimit), "--idle-timeout", "1"});
  const std::string pid = std::to_string(server.pid());
  std::vector<std::unique_ptr<TcpSocket>> served, refused;
  for (int i = 0; i < kTried; ++i) {
    auto socket = TcpSocket::Connect("127.0.0.1", static_cast<uint16_t>(server.port()));
    socket->SetReceiveTimeout(3000);
    (ReadHandshake(*socket) ? served : refused).push_back(std::move(socket));
  }
  EXPECT_EQ(served.size(), static_cast<size_t>(kLimit));
  EXPECT_EQ(refused.size(), static_cast<size_t>(kTried - kLimit));
  EXPECT_LE(ProcStatus(pid, "Threads"), kLimit + 4);

  // Silent for the idle time-out: closed by the server (the read sees the end, well before its own 3 s).
  const auto start = std::chrono::steady_clock::now();
  for (auto& s : served) {
    uint8_t byte;
    EXPECT_EQ(s->ReadSome(&byte, 1), 0u);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
  // Their places are free again.
  auto again = TcpSocket::Connect("127.0.0.1", static_cast<uint16_t>(server.port()));
  EXPECT_TRUE(ReadHandshake(*again));
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

}  // namespace
