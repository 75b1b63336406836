// The game connection against purpose-built loopback peers: handshake, framing, keystreams, endings.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "net/GameServer.h"
#include "net/ConnectionProxy.h"
#include "net/ServerSession.h"
#include "tests/net/ConnectionTestPeers.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using namespace nettest;
using engine::LogLevel;

namespace {

// Drives the client end of the game protocol against loopback peers and checks the events, status,
// log lines and exact bytes that result. A typical test starts a peer, connects, waits for the
// 12-byte handshake (length 8, type 0, seed) and then exchanges frames of big-endian length, type
// and payload. The seed starts one cipher context per direction, which runs on from frame to
// frame, so frames must be processed in wire order. Events come from worker threads: tests wait on
// the recorder's counts, and pause briefly where nothing more may happen.
constexpr uint32_t kSeed = 0x1234abcd;

class ConnectionProxyTest : public ::testing::Test {
 protected:
  void SetUp() override { testkit::UseDevSettings(); }
  void TearDown() override {
    // Worker threads hold shared pointers to the connection, so a count of 1 shows that they have
    // let go of it. The wait comes before the recorder, which receives their events, is destroyed.
    // Tests that have already closed lose nothing, as a repeated Close reports no event.
    cp->Close();
    EXPECT_TRUE(WaitFor([&] { return cp.use_count() == 1; })) << "worker threads still hold the connection";
  }
  // Connects to `peer` and waits for the handshake.
  void ConnectAndShake(const ScriptedPeer& peer) {
    cp->Connect("127.0.0.1", peer.port());
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(WaitFor([&] { return record.Connects() == 1; }));
  }
  // Declaration order matters: the recorder needs the connection to exist, and the log, declared
  // first, is destroyed last.
  engine::LogCapture log;
  std::shared_ptr<ConnectionProxy> cp = ConnectionProxy::Create();
  Recorder record{*cp};
};

TEST_F(ConnectionProxyTest, ServerClosingBeforeItsHandshakeEndsWithOneCloseAndOneErrorLine) {
  ScriptedPeer peer([](TcpSocket& s) { s.Shutdown(); });
  cp->Connect("127.0.0.1", peer.port());
  ASSERT_TRUE(WaitFor([&] { return record.Endings() > 0; }));
  std::this_thread::sleep_for(50ms);  // a second ending would show by now
  // The TCP connect succeeded before the stream ended, so this counts as a close and not as a
  // connect error.
  EXPECT_EQ(record.Closes(), 1);
  EXPECT_EQ(record.ConnectErrors(), 0);
  EXPECT_EQ(record.Connects(), 0);
  EXPECT_EQ(log.Count(LogLevel::Error, "[CONNECT ERROR]"), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, "[CONNECT ERROR][NET] stream not available"), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[WarNet.Connect] Connect(127.0.0.1:" + std::to_string(peer.port()) + ")"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[WarNet.Connect]client.BeginConnect async..."));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[WarNet.Connect]client Connected..."));
  EXPECT_EQ(cp->status(), WorkingStatus::Close);
}

TEST_F(ConnectionProxyTest, OnlyALengthEightTypeZeroHandshakeConnects) {
  struct Case {
    uint32_t length, type;
    bool connects;
  };
  for (Case c : {Case{8, 0, true}, Case{8, 1, false}, Case{9, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " type " << c.type);
    auto proxy = ConnectionProxy::Create();
    Recorder seen(*proxy);
    ScriptedPeer peer([&](TcpSocket& s) { s.WriteAll(Handshake(kSeed, c.length, c.type)); });
    proxy->Connect("127.0.0.1", peer.port());
    // A foreign handshake raises no event to wait for, so the test waits until the peer has sent
    // it and then gives the client 100 ms to react.
    ASSERT_TRUE(WaitFor([&] { return peer.done(); }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(seen.Connects(), c.connects ? 1 : 0);
    EXPECT_EQ(seen.Endings(), 0);  // a foreign handshake is not an ending: the connection just idles
    EXPECT_EQ(proxy->status(), WorkingStatus::Working);
    EXPECT_EQ(log.Count(LogLevel::Info, "[WarNet.Connect]client Shake Finish..."), c.connects ? 1 : 0);
    log.Clear();
    proxy->Close();
    EXPECT_EQ(seen.Closes(), 1);
  }
}

TEST_F(ConnectionProxyTest, FramesLargerThanTheFirstBufferArriveWholeAndSmallerOnesStillFit) {
  // With the 4-byte type, 204800 - 4 gives a body of exactly 204800 bytes and 204800 - 3 gives
  // 204801, one on each side of that size. Small and empty payloads follow large ones, so bytes
  // left over from an earlier frame would show.
  std::vector<size_t> sizes = {300000, 10, 0, 204800 - 4, 204800 - 3, 5000, 1 << 20, 7};
  std::mt19937 random(3);
  std::vector<engine::Bytes> payloads;
  for (size_t n : sizes) {
    engine::Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(random());
    payloads.push_back(b);
  }
  ScriptedPeer peer([&](TcpSocket& s) {
    PeerCipher cipher(kSeed);
    s.WriteAll(Handshake(kSeed));
    // One context enciphers all the frames in sending order. A fresh one for each frame would
    // restart the keystream and garble everything after the first.
    for (size_t i = 0; i < payloads.size(); ++i) s.WriteAll(Frame(cipher.send, static_cast<int32_t>(100 + i), payloads[i]));
  });
  ConnectAndShake(peer);
  ASSERT_TRUE(WaitFor([&] { return record.PacketCount() == sizes.size(); }));
  for (size_t i = 0; i < sizes.size(); ++i) {
    auto p = record.PacketAt(i);
    EXPECT_EQ(p->Type(), static_cast<int32_t>(100 + i));
    // Size counts the type and the payload but not the length field; reading starts at offset 4,
    // just past the type.
    EXPECT_EQ(p->Size(), static_cast<int32_t>(4 + sizes[i]));
    EXPECT_EQ(p->Offset(), 4);
    auto payload = p->ReadBytes(static_cast<int32_t>(sizes[i]));
    ASSERT_TRUE(payload);
    EXPECT_TRUE(*payload == payloads[i]) << "payload " << i << " differs";
    EXPECT_EQ(p->GetBytes().size(), 4 + sizes[i]);  // each packet its own exact copy
  }
}

TEST_F(ConnectionProxyTest, PacketsLeaveInOrderAsTheirSizePlusFourBytesOnOneContinuousKeystream) {
  // The peer's function writes to these by reference, so they are declared before the peer and
  // outlive it.
  std::vector<engine::Bytes> wire;
  std::atomic<int> framesRead{0};
  ScriptedPeer peer([&](TcpSocket& s) {
    s.WriteAll(Handshake(kSeed));
    for (size_t n : {size_t{4 + 4 + 2 + 5}, size_t{4 + 4 + 4000}}) {  // length field + type + payload
      engine::Bytes frame(n);
      if (!s.ReadFull(frame.data(), n)) return;
      wire.push_back(frame);
      ++framesRead;
    }
    uint8_t extra;
    EXPECT_EQ(s.ReadSome(&extra, 1), 0u) << "more bytes than the two frames";
  });
  ConnectAndShake(peer);
  auto first = std::make_shared<Packet>(7);
  first->WriteString("hello");
  auto second = std::make_shared<Packet>(8);
  for (int i = 0; i < 1000; ++i) second->WriteInt(i);
  engine::Bytes plainFirst, plainSecond;
  {
    Packet a(7), b(8);
    a.WriteString("hello");
    for (int i = 0; i < 1000; ++i) b.WriteInt(i);
    a.Finish();
    b.Finish();
    // Only Size() + 4 bytes are compared. For the first packet, 4 of type, 2 of string length and
    // 5 letters make Size 11, and the length field brings it to 15.
    plainFirst.assign(a.GetBytes().begin(), a.GetBytes().begin() + a.Size() + 4);
    plainSecond.assign(b.GetBytes().begin(), b.GetBytes().begin() + b.Size() + 4);
  }
  cp->Send(first);
  cp->Send(second);
  // Both frames must have arrived before the Close below can cut anything off; peer.done() ends
  // the wait early if a read failed.
  ASSERT_TRUE(WaitFor([&] { return framesRead == 2 || peer.done(); }));
  cp->Close();  // the peer then sees the end of the stream
  ASSERT_TRUE(WaitFor([&] { return peer.done(); }));
  ASSERT_EQ(wire.size(), 2u);
  PeerCipher cipher(kSeed);  // one context for both: the second frame continues the first's keystream
  Pike::ctx_encode(cipher.receive, wire[0]);
  Pike::ctx_encode(cipher.receive, wire[1]);
  EXPECT_EQ(wire[0], plainFirst);
  EXPECT_EQ(wire[1], plainSecond);
}

TEST_F(ConnectionProxyTest, BadFrameLengthsCloseTheConnectionWithoutAllocating) {
  // The allowed range is 4 to 67108864. Lengths 0, 2 and 3 cannot even hold the type, and the last
  // value is one too many. -1 goes out as four 0xFF bytes and must be logged as -1, so the field
  // is treated as signed.
  for (int32_t length : {-1, 0, 2, 3, INT32_MAX, 64 * 1024 * 1024 + 1}) {
    SCOPED_TRACE(length);
    auto proxy = ConnectionProxy::Create();
    Recorder seen(*proxy);
    ScriptedPeer peer([&](TcpSocket& s) {
      PeerCipher cipher(kSeed);
      s.WriteAll(Handshake(kSeed));
      engine::Bytes field;
      PutBigEndian(field, static_cast<uint32_t>(length));
      PutBigEndian(field, 5);  // what would be the type
      Pike::ctx_encode(cipher.send, field);
      s.WriteAll(field);
    });
    proxy->Connect("127.0.0.1", peer.port());
    ASSERT_TRUE(WaitFor([&] { return seen.Endings() > 0; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(seen.Closes(), 1);
    EXPECT_EQ(seen.PacketCount(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error, "[CONNECT ERROR][NET] frame length " + std::to_string(length) +
                                             " is outside 4 to 67108864"),
              1);
    log.Clear();
  }
}

TEST_F(ConnectionProxyTest, TheFrameLimitIsASetting) {
  std::string settings = testkit::ReadFile(testkit::SourceDir() / "config/dev-settings.json");
  const std::string limit = "\"net_max_frame_bytes\": 67108864";
  // The lower limit is in place before the connection starts. If the config no longer holds this
  // exact text, replace throws. SetUp loads the dev settings again for the next test.
  settings.replace(settings.find(limit), limit.size(), "\"net_max_frame_bytes\": 100");
  engine::Settings::SetCurrent(engine::Settings::Parse(settings));
  ScriptedPeer peer([&](TcpSocket& s) {
    PeerCipher cipher(kSeed);
    s.WriteAll(Handshake(kSeed));
    s.WriteAll(Frame(cipher.send, 1, engine::Bytes(96)));  // length 100: allowed
    s.WriteAll(Frame(cipher.send, 2, engine::Bytes(97)));  // length 101: not
  });
  ConnectAndShake(peer);
  ASSERT_TRUE(WaitFor([&] { return record.Closes() == 1; }));
  EXPECT_EQ(record.PacketCount(), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "[CONNECT ERROR][NET] frame length 101 is outside 4 to 100"));
}

TEST_F(ConnectionProxyTest, AServerDyingMidFrameEndsTheConnectionOnce) {
  ScriptedPeer peer([&](TcpSocket& s) {
    PeerCipher cipher(kSeed);
    s.WriteAll(Handshake(kSeed));
    s.WriteAll(Frame(cipher.send, 3, engine::Bytes(10, 1)));
    engine::Bytes partial = Frame(cipher.send, 4, engine::Bytes(100, 2));
    // The full frame has 108 bytes. Cutting it to 30 leaves the length, the type and 22 of the 100
    // payload bytes, so the client knows how much to expect when the stream ends.
    partial.resize(30);
    s.WriteAll(partial);
    s.Shutdown();
  });
  ConnectAndShake(peer);
  ASSERT_TRUE(WaitFor([&] { return record.Closes() == 1; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(record.Closes(), 1);
  EXPECT_EQ(record.PacketCount(), 1u);
  EXPECT_EQ(log.Count(LogLevel::Error, "[CONNECT ERROR]"), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "[CONNECT ERROR][NET] stream not available"));
}

TEST_F(ConnectionProxyTest, CloseReportsByStateAndAtMostOnce) {
  // None: nothing.
  cp->Close();
  EXPECT_EQ(record.Endings(), 0);
  EXPECT_EQ(cp->status(), WorkingStatus::None);

  // Connecting: a connect error, once.
  StalledListener stalled;
  if (!stalled.stalled()) GTEST_SKIP() << "the kernel accepted every connect; no way to hold one in progress";
  cp->Connect("127.0.0.1", stalled.port());
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(cp->status(), WorkingStatus::Connecting);
  cp->Close();
  cp->Close();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(record.ConnectErrors(), 1);
  EXPECT_EQ(record.Closes(), 0);

  // Working (the same object, connected again): a close, once, from two threads at once.
  ScriptedPeer peer([](TcpSocket& s) { s.WriteAll(Handshake(kSeed)); });
  // The wait for exactly one connect still works on the reused object, because the stalled attempt
  // never reached a handshake.
  ConnectAndShake(peer);
  EXPECT_EQ(log.Count(LogLevel::Error, "[CONNECT ERROR]"), 0) << "a connect closed by its owner ends quietly";
  // Both calls may find the connection open, yet only one of them may report the close.
  std::thread other([&] { cp->Close(); });
  cp->Close();
  other.join();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(record.Closes(), 1);
  EXPECT_EQ(record.ConnectErrors(), 1);
  EXPECT_EQ(cp->status(), WorkingStatus::Close);
  // The blocked read fails because its owner closed it: that is the close, not a connection error.
  EXPECT_EQ(log.Count(LogLevel::Error, "[CONNECT ERROR]"), 0);
}

TEST_F(ConnectionProxyTest, NamesThatDoNotResolveAndRefusedPortsAreConnectErrors) {
  int32_t closedPort;
  {
    TcpListener gone("127.0.0.1", 0);
    closedPort = gone.port();
  }
  for (std::string host : {"nohost.invalid", "NoHost.Invalid."}) {
    cp->Connect(host, 4000);
    EXPECT_EQ(cp->status(), WorkingStatus::Close);  // resolved on the calling thread: failed at once
  }
  EXPECT_EQ(record.ConnectErrors(), 2);
  // Two lookups failed but only one line matches: the second name is spelt with capitals and a
  // final dot, so its line does not contain this text.
  EXPECT_EQ(log.Count(LogLevel::Error, "[CONNECT ERROR]No such host is known: nohost.invalid"), 1);
  cp->Connect("127.0.0.1", closedPort);
  ASSERT_TRUE(WaitFor([&] { return record.ConnectErrors() == 3; }));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "[CONNECT ERROR]connect: Connection refused"));
  EXPECT_EQ(record.Closes(), 0);
}

TEST_F(ConnectionProxyTest, IPv6AddressesAreTriedFirst) {
  std::unique_ptr<ScriptedPeer> peer;
  // Creating the peer binds the IPv6 loopback address, which throws on a machine without one. The
  // pointer lives outside the block so that the peer survives it.
  try {
    peer = std::make_unique<ScriptedPeer>([](TcpSocket& s) { s.WriteAll(Handshake(kSeed)); }, "::1");
  } catch (const std::exception&) {
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  cp->Connect("::1", peer->port());
  ASSERT_TRUE(WaitFor([&] { return record.Connects() == 1; }));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[WarNet.Connect]client.BeginConnect ipv6 async..."));
}

// A server that follows the protocol reads every packet with its own keystream: packets sent between
// the connect and its handshake wait for the handshake.
TEST_F(ConnectionProxyTest, PacketsBeforeAnySocketAreDroppedAndBeforeTheHandshakeWaitForItsKeystream) {
  cp->Send(std::make_shared<Packet>(1));  // no socket yet: dropped, nothing happens
  engine::Bytes wire;
  bool early = true;
  std::atomic<bool> sent{false};
  ScriptedPeer peer([&](TcpSocket& s) {
    s.SetReceiveTimeout(5000);  // a packet that never comes fails the test instead of hanging it
    // The peer looks for early bytes only after both packets have been handed over; otherwise the
    // check could pass before there was anything to send.
    WaitFor([&] { return sent.load(); });
    pollfd p{s.fd(), POLLIN, 0};
    early = ::poll(&p, 1, 200) != 0;  // nothing may come before the handshake
    s.WriteAll(Handshake(kSeed));
    wire.resize(16);
    if (!s.ReadFull(wire.data(), 16)) wire.clear();
  });
  cp->Connect("127.0.0.1", peer.port());
  ASSERT_TRUE(WaitFor([&] { return cp->status() == WorkingStatus::Working; }));
  std::this_thread::sleep_for(100ms);  // Working comes just before the send queue exists
  cp->Send(std::make_shared<Packet>(2));
  cp->Send(std::make_shared<Packet>(3));
  sent = true;
  // The 10 s outlast the peer's 5 s receive time-out, so a missing packet ends as an empty wire
  // and fails the size check below.
  ASSERT_TRUE(WaitFor([&] { return record.Connects() == 1 && peer.done(); }, 10s));
  EXPECT_FALSE(early);
  ASSERT_EQ(wire.size(), 16u);
  PeerCipher cipher(kSeed);
  Pike::ctx_encode(cipher.receive, wire);
  // Each packet without payload takes 8 bytes: length 4, then its type. Types 2 and 3 come first
  // and in order, which shows that packet 1 was really dropped.
  EXPECT_EQ(wire, (engine::Bytes{0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 3}));
}

TEST_F(ConnectionProxyTest, ATakenOverSocketWaitsForThePeersHandshake) {
  TcpListener listener("127.0.0.1", 0);
  PeerCipher cipher(kSeed);
  // Connecting before Accept on the same thread works because the kernel completes the connection
  // in the listener's backlog.
  std::shared_ptr<TcpSocket> tool(TcpSocket::Connect("127.0.0.1", listener.port()));
  cp->SetClient(std::shared_ptr<TcpSocket>(listener.Accept()));
  EXPECT_EQ(cp->status(), WorkingStatus::Working);
  tool->WriteAll(Handshake(kSeed));
  ASSERT_TRUE(WaitFor([&] { return record.Connects() == 1; }));
  tool->WriteAll(Frame(cipher.send, 99, engine::ToBytes("print(1)")));
  ASSERT_TRUE(WaitFor([&] { return record.PacketCount() == 1; }));
  EXPECT_EQ(record.PacketAt(0)->Type(), 99);

  auto reply = std::make_shared<Packet>(301);
  reply->WriteString("1");
  cp->Send(reply);
  engine::Bytes wire(4 + 4 + 3);
  ASSERT_TRUE(tool->ReadFull(wire.data(), wire.size()));
  Pike::ctx_encode(cipher.receive, wire);
  // Length 7 covers the 4-byte type, the 2-byte string length and one character.
  EXPECT_EQ(wire, (engine::Bytes{0, 0, 0, 7, 0, 0, 1, 45, 0, 1, '1'}));
}

TEST_F(ConnectionProxyTest, ATakenOverSocketKeepsWhatIsSentBeforeThePeersHandshakeUntilIt) {
  TcpListener listener("127.0.0.1", 0);
  PeerCipher cipher(kSeed);
  std::shared_ptr<TcpSocket> tool(TcpSocket::Connect("127.0.0.1", listener.port()));
  cp->SetClient(std::shared_ptr<TcpSocket>(listener.Accept()));
  auto line = std::make_shared<Packet>(301);
  line->WriteString("1");
  cp->Send(line);
  // Gives a client that did not wait for the seed time to send the line or to fail.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(record.Closes(), 0) << "the connection stays";
  tool->WriteAll(Handshake(kSeed));
  engine::Bytes wire(4 + 4 + 3);
  ASSERT_TRUE(tool->ReadFull(wire.data(), wire.size()));
  Pike::ctx_encode(cipher.receive, wire);
  EXPECT_EQ(wire, (engine::Bytes{0, 0, 0, 7, 0, 0, 1, 45, 0, 1, '1'}));
  EXPECT_FALSE(log.Contains(LogLevel::Error, "[CONNECT ERROR]"));
}

TEST_F(ConnectionProxyTest, APeerThatNeverShakesHandsHoldsABoundedQueue) {
  TcpListener listener("127.0.0.1", 0);
  std::shared_ptr<TcpSocket> tool(TcpSocket::Connect("127.0.0.1", listener.port()));
  cp->SetClient(std::shared_ptr<TcpSocket>(listener.Accept()));
  std::vector<std::weak_ptr<Packet>> sent;
  // The test moves its only strong reference into Send and keeps a weak one, so a packet that the
  // connection does not hold expires. Going 100 over the limit must leave exactly the limit alive.
  for (size_t i = 0; i < ConnectionProxy::kMaxWaitingForHandshake + 100; ++i) {
    auto p = std::make_shared<Packet>(301);
    sent.push_back(p);
    cp->Send(std::move(p));
  }
  size_t kept = 0;
  for (auto& p : sent) kept += !p.expired();
  EXPECT_EQ(kept, ConnectionProxy::kMaxWaitingForHandshake);
  cp->Close();
}

TEST_F(ConnectionProxyTest, AnEchoServerSessionRoundTripsPacketsBothWays) {
  EchoHandler echo;
  TcpListener listener("127.0.0.1", 0);
  std::thread server([&] {
    std::shared_ptr<TcpSocket> s(listener.Accept());
    ServerSession session(s, kSeed, Pike::GENIUS_NUMBER(), 1 << 20);
    // The handshake has to go out before Run, because the client holds its packets back until it
    // knows the seed.
    session.SendHandshake(false);
    session.Run(echo);
  });
  cp->Connect("127.0.0.1", listener.port());
  ASSERT_TRUE(WaitFor([&] { return record.Connects() == 1; }));
  // Packet 0 has type 0 like the handshake, but once the handshake is done it must pass as
  // ordinary data. The strings grow from empty to 49 * 40 = 1960 characters.
  for (int i = 0; i < 50; ++i) {
    auto p = std::make_shared<Packet>(i);
    p->WriteInt(i * 3);
    p->WriteString(std::string(static_cast<size_t>(i * 40), 'x'));
    cp->Send(p);
  }
  ASSERT_TRUE(WaitFor([&] { return record.PacketCount() == 50; }));
  for (int i = 0; i < 50; ++i) {
    auto p = record.PacketAt(static_cast<size_t>(i));
    EXPECT_EQ(p->Type(), i);
    EXPECT_EQ(p->ReadInt(), i * 3);
    EXPECT_EQ(p->ReadString(), std::string(static_cast<size_t>(i * 40), 'x'));
  }
  // The session runs until the client closes, so joining the server thread first would wait
  // forever.
  cp->Close();
  server.join();
}

}  // namespace
