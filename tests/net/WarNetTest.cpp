// The network service on the frame loop: host fail-over, the encrypted handshake, the two queues and
// their per-frame delivery, against loopback servers.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Log.h"
#include "net/GameServer.h"
#include "net/WarNet.h"
#include "startup/HostSetup.h"
#include "startup/SingtonMng.h"
#include "tests/net/ConnectionTestPeers.h"
#include "tests/testkit/LocalServers.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using namespace nettest;
using engine::LogLevel;
using Seen = std::vector<std::string>;

namespace {

// Echoes (unless told not to), after running `onConnect` for each client.
class TestHandler : public ServerSession::Handler {
 public:
  std::function<void(ServerSession&)> onConnect;
  bool echoes = true;
  // Atomic because the in-process server counts packets while the test thread reads the number.
  std::atomic<int> packets{0};
  void OnConnect(ServerSession& s) override {
    if (onConnect) onConnect(s);
  }
  void OnPacket(ServerSession& s, Packet& p) override {
    ++packets;
    if (echoes) echo.OnPacket(s, p);
  }

 private:
  EchoHandler echo;
};

void SendTypes(ServerSession& s, std::initializer_list<int32_t> types) {
  for (int32_t t : types) s.Send(t, engine::Bytes{1, 2, 3});
}

// Records what the service delivers as lines such as "f12 CLOSE", where the number is the frame of
// delivery. Delivery happens inside Step on the test thread, so the list needs no lock.
class WarNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::UseDevSettings();
    InstallHost();
    // The flag is static and outlives a test, so it is reset both here and in TearDown; left on,
    // it would hold back every later delivery.
    WarNet::noNet = false;
    net = WarNet::instance();
    net->onNetEvent = [this](NetEventType e) { Note(Name(e)); };
    net->onReceivePacketEvent = [this](std::shared_ptr<Packet> p) {
      Note("packet " + std::to_string(p->Type()));
      // Holding the packet lets a test read its payload after the callback has returned.
      lastPacket = p;
    };
  }
  void TearDown() override { WarNet::noNet = false; }

  static std::string Name(NetEventType e) {
    switch (e) {
      case NetEventType::CONNECT: return "CONNECT";
      case NetEventType::CONNECT_ERROR: return "CONNECT_ERROR";
      case NetEventType::CLOSE: return "CLOSE";
    }
    return "?";
  }
  void Note(std::string what) { seen.push_back("f" + std::to_string(frame) + " " + what); }
  // One frame, then a millisecond of real time for the connection's threads.
  void Step() {
    // Counted before the frame runs, so that notes made during the frame carry its number.
    ++frame;
    test.Step();
    std::this_thread::sleep_for(1ms);
  }
  template <class F>
  bool StepUntil(F done, int maxFrames = 5000) {
    // The condition is tested before each frame, so one that already holds costs no frame. With a
    // millisecond of sleep per frame, the default limit is at least five seconds.
    for (int i = 0; i < maxFrames && !done(); ++i) Step();
    return done();
  }
  // Returns as soon as n entries exist, so a surplus entry does not fail here; tests that need an
  // exact number call Settle and then compare the size.
  bool StepUntilSeen(size_t n) { return StepUntil([&] { return seen.size() >= n; }); }
  // A few more frames, in which nothing further should arrive.
  void Settle() {
    for (int i = 0; i < 30; ++i) Step();
  }

  // Declared ahead of the engine, so it is built first and destroyed after it.
  engine::LogCapture log;
  testkit::TestEngine test;
  WarNet* net = nullptr;
  Seen seen;
  std::shared_ptr<Packet> lastPacket;
  int frame = 0;
};

TEST_F(WarNetTest, EachFrameDeliversThreeEventsThenThreePacketsSoACloseCanOvertakePackets) {
  TestHandler handler;
  handler.onConnect = [](ServerSession& s) {
    SendTypes(s, {1, 2, 3, 4, 5});
    s.Close();
  };
  GameServer server({}, handler);
  WarNet::noNet = true;
  net->Connect("127.0.0.1", server.port(), false);
  // Frames keep running here, but noNet holds delivery back, so both events and all five packets
  // pile up and the next frames start from a known backlog.
  ASSERT_TRUE(StepUntil([&] { return net->QueuedEvents() == 2 && net->QueuedPackets() == 5; }));
  Settle();
  EXPECT_TRUE(seen.empty()) << "noNet delivers nothing";
  EXPECT_EQ(net->QueuedEvents(), 2u);

  WarNet::noNet = false;
  int first = frame + 1;
  Step();
  Step();
  auto f = [](int n) { return "f" + std::to_string(n) + " "; };
  // The first frame has room for three events, so CONNECT and CLOSE both go out before any packet,
  // followed by packets 1 to 3. Packets 4 and 5 wait for the next frame although the server sent
  // them before it closed.
  EXPECT_EQ(seen, (Seen{f(first) + "CONNECT", f(first) + "CLOSE", f(first) + "packet 1", f(first) + "packet 2",
                        f(first) + "packet 3", f(first + 1) + "packet 4", f(first + 1) + "packet 5"}));
}

TEST_F(WarNetTest, AGameThatClosesAWorkingConnectionHearsCloseAndNoConnectionError) {
  TestHandler handler;
  handler.echoes = false;  // the packet below may or may not leave before the close: no answer either way
  GameServer server({}, handler);
  net->Connect("127.0.0.1", server.port(), false);
  ASSERT_TRUE(StepUntilSeen(1));
  auto queued = std::make_shared<Packet>(5);  // perhaps still in the send queue when the game closes
  net->Send(queued);
  net->Close();
  ASSERT_TRUE(StepUntilSeen(2));
  Settle();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[1].ends_with(" CLOSE"));
  EXPECT_EQ(log.Count(LogLevel::Error, "[CONNECT ERROR]"), 0);

  // A server that goes away is still a connection error.
  TestHandler closing;
  closing.onConnect = [](ServerSession& s) { s.Close(); };
  GameServer other({}, closing);
  net->Connect("127.0.0.1", other.port(), false);
  // Entries add up across both connections: CONNECT and CLOSE from the first, then the same pair
  // from the second. The single logged error belongs to the second.
  ASSERT_TRUE(StepUntilSeen(4));
  EXPECT_TRUE(seen[3].ends_with(" CLOSE"));
  EXPECT_EQ(log.Count(LogLevel::Error, "[CONNECT ERROR]"), 1);
}

TEST_F(WarNetTest, AFirstHostThatDoesNotResolveMovesOnToTheNext) {
  TestHandler handler;
  GameServer server({}, handler);
  net->Connect(std::vector<std::string>{"nohost.invalid", "127.0.0.1"}, server.port(), false);
  ASSERT_TRUE(StepUntilSeen(1));
  Settle();
  // Exactly one entry shows that the failed first host was logged but raised no event of its own.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].ends_with(" CONNECT"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "[CONNECT ERROR]No such host is known: nohost.invalid"));
  net->Close();
  ASSERT_TRUE(StepUntilSeen(2));
  EXPECT_TRUE(seen[1].ends_with(" CLOSE"));
}

// A lookup that takes its time (a name server on a bad network), without asking any name server.
std::vector<std::vector<uint8_t>> SlowLookup(const std::string& host, int32_t port) {
  // The delay is long enough to tell a Clear that waits for the lookup from one that does not:
  // about 1.4 seconds would remain, against the 500 milliseconds allowed below.
  if (host == "slow.test") {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return ConnectionProxy::SystemResolve("127.0.0.1", port);
  }
  return ConnectionProxy::SystemResolve(host, port);
}

TEST_F(WarNetTest, MovingToTheNextHostLooksItsNameUpWithoutHoldingUpTheFrameLoop) {
  // The resolver is set for the whole class, not for one connection, so it must be put back at the
  // end or later tests would use the slow one.
  ConnectionProxy::SetResolver(&SlowLookup);
  const int closed = testkit::FreeLoopbackPort();
  net->Connect(std::vector<std::string>{"127.0.0.1", "slow.test"}, closed, false);
  // The refused first host moves on to the slow name on its failing thread; give it that moment.
  ASSERT_TRUE(StepUntil([&] { return log.Contains(LogLevel::Error, "[CONNECT ERROR]"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = std::chrono::steady_clock::now();
  net->Clear();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(500)) << "Clear waited for the lookup";
  // Longer than the lookup's 1500 milliseconds, so a late result has had its chance to report
  // something before the list is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));  // the lookup ends; the attempt is silenced
  Settle();
  EXPECT_TRUE(seen.empty()) << "a cleared attempt reports nothing";
  ConnectionProxy::SetResolver(nullptr);
}

TEST_F(WarNetTest, OnlyTheLastFailingHostReportsAConnectError) {
  int32_t refused;
  {
    // Binding and then dropping a listener gives a port on which nothing listens, so the loopback
    // host in the middle of the list is refused.
    TcpListener gone("127.0.0.1", 0);
    refused = gone.port();
  }
  net->Connect(std::vector<std::string>{"a.invalid", "127.0.0.1", "b.invalid"}, refused, false);
  ASSERT_TRUE(StepUntilSeen(1));
  Settle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].ends_with(" CONNECT_ERROR"));
  // Each of the three hosts logs its failure, while the game hears a single event once the list is
  // exhausted.
  EXPECT_EQ(log.Count(LogLevel::Error, "[CONNECT ERROR]"), 3);
}

TEST_F(WarNetTest, CloseWhileConnectingTriesTheNextHost) {
  StalledListener stalled;
  if (!stalled.stalled()) GTEST_SKIP() << "the kernel accepted every connect; no way to hold one in progress";
  // One port for both hosts: 127.0.0.1 stalls, 127.0.0.2 (also loopback) has nothing listening.
  net->Connect(std::vector<std::string>{"127.0.0.1", "127.0.0.2"}, stalled.port(), false);
  Settle();
  ASSERT_EQ(net->connection()->status(), WorkingStatus::Connecting);
  EXPECT_TRUE(seen.empty());
  net->Close();  // a failure of the first host: the second is tried, and refuses
  ASSERT_TRUE(StepUntilSeen(1));
  Settle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].ends_with(" CONNECT_ERROR"));
  // The end result alone would look the same if the list had stopped at the first host, so the log
  // line is what proves that the second was tried.
  EXPECT_EQ(log.Count(LogLevel::Info, "[WarNet.Connect] Connect(127.0.0.2:"), 1);
}

TEST_F(WarNetTest, AFailureAfterTheSocketConnectedIsACloseAndTheNextHostIsNotTried) {
  // The peer accepts and hangs up without a handshake. The TCP connection was made, so this counts
  // as a lost connection and not as an unreachable host: CLOSE comes without a CONNECT before it.
  ScriptedPeer dropper([](TcpSocket& s) { s.Shutdown(); });
  net->Connect(std::vector<std::string>{"127.0.0.1", "127.0.0.2"}, dropper.port(), false);
  ASSERT_TRUE(StepUntilSeen(1));
  Settle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].ends_with(" CLOSE"));
  EXPECT_EQ(log.Count(LogLevel::Info, "[WarNet.Connect] Connect("), 1);
}

TEST_F(WarNetTest, WithIsEncodeTheEncryptedHandshakePacketBecomesConnectAndIsKeptFromScripts) {
  TestHandler handler;
  handler.onConnect = [](ServerSession& s) { SendTypes(s, {10, 11}); };
  GameServer::Options options;
  options.encode = true;
  GameServer server(options, handler);
  for (int round = 0; round < 2; ++round) {  // a second Connect reports CONNECT after its own handshake packet
    SCOPED_TRACE(round);
    // Emptied before reconnecting, so the exact count of three also shows that the replaced
    // connection adds no CLOSE in the second round.
    seen.clear();
    net->Connect("127.0.0.1", server.port(), true);
    ASSERT_TRUE(StepUntilSeen(3));
    Settle();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].ends_with(" CONNECT"));
    EXPECT_TRUE(seen[1].ends_with(" packet 10"));
    EXPECT_TRUE(seen[2].ends_with(" packet 11"));
  }
  EXPECT_EQ(lastPacket->ReadByte(), 1) << "delivered at the first payload byte";
}

TEST_F(WarNetTest, AWrongEncryptedHandshakeIsAnErrorAndTheNextPacketIsTriedAgain) {
  ScriptedPeer peer([](TcpSocket& s) {
    // One cipher serves all the frames, because its stream moves on with each of them; its seed
    // must equal the one sent in the handshake.
    PeerCipher cipher(77);
    s.WriteAll(Handshake(77));
    // Type 5 arrives where the encrypted handshake packet is due, so it turns into CONNECT_ERROR
    // and is not delivered. The type 0 packet after it completes the handshake, and from then on
    // packets such as type 6 pass through.
    s.WriteAll(Frame(cipher.send, 5, engine::Bytes{0, 0, 0, 1}));
    s.WriteAll(Frame(cipher.send, 0, engine::Bytes{0, 0, 0, 2}));
    s.WriteAll(Frame(cipher.send, 6, engine::Bytes{}));
  });
  net->Connect("127.0.0.1", peer.port(), true);
  ASSERT_TRUE(StepUntilSeen(3));
  Settle();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].ends_with(" CONNECT_ERROR"));
  EXPECT_TRUE(seen[1].ends_with(" CONNECT"));
  EXPECT_TRUE(seen[2].ends_with(" packet 6"));
  EXPECT_EQ(log.Count(LogLevel::Error, "Encrypt Shake Error"), 1);
  EXPECT_EQ(net->connection()->status(), WorkingStatus::Working);
}

TEST_F(WarNetTest, SendWithoutAConnectionDoesNothingAndClearSilencesTheOldOne) {
  net->Send(std::make_shared<Packet>(1));
  TestHandler handler;
  GameServer server({}, handler);
  net->Connect("127.0.0.1", server.port(), false);
  ASSERT_TRUE(StepUntilSeen(1));
  auto p = std::make_shared<Packet>(42);
  p->WriteInt(-5);
  net->Send(p);
  ASSERT_TRUE(StepUntilSeen(2));
  EXPECT_TRUE(seen[1].ends_with(" packet 42"));
  EXPECT_EQ(lastPacket->ReadInt(), -5);

  // Keeps the old connection alive past Clear so that its final status can be read.
  auto old = net->connection();
  net->Clear();
  EXPECT_EQ(old->status(), WorkingStatus::Close);
  net->Send(std::make_shared<Packet>(43));
  Settle();
  EXPECT_EQ(seen.size(), 2u) << "no CLOSE after Clear";
  // Of the three packets handed to Send, the server got just 42: the ones sent before Connect and
  // after Clear were dropped, not kept for a later connection.
  EXPECT_EQ(handler.packets.load(), 1);
  EXPECT_TRUE(StepUntil([&] { return server.sessionCount() == 0; }));
}

TEST_F(WarNetTest, AnEmptyHostListThrowsAfterDroppingTheOldConnection) {
  TestHandler handler;
  GameServer server({}, handler);
  net->Connect("127.0.0.1", server.port(), false);
  ASSERT_TRUE(StepUntilSeen(1));
  EXPECT_THROW(net->Connect(std::vector<std::string>{}, server.port(), false), std::out_of_range);
  // The old connection is already gone when the exception leaves Connect, so a caller that catches
  // it has no connection to fall back on. The count below shows that no CLOSE announces this.
  EXPECT_EQ(net->connection(), nullptr);
  Settle();
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(WarNetTest, DestroyingTheServiceClosesItsConnection) {
  TestHandler handler;
  GameServer server({}, handler);
  net->Connect("127.0.0.1", server.port(), false);
  ASSERT_TRUE(StepUntilSeen(1));
  auto cp = net->connection();
  SingtonMng::Destroy();
  Step();
  EXPECT_EQ(cp->status(), WorkingStatus::Close);
  EXPECT_TRUE(StepUntil([&] { return server.sessionCount() == 0; }));
  // The test's own pointer is the last one left once the worker threads have let go of theirs, so
  // a count of 1 shows that they have finished with the connection.
  EXPECT_TRUE(WaitFor([&] { return cp.use_count() == 1; })) << "worker threads ended";
}

TEST_F(WarNetTest, TalksToTheReferenceServerWithItsEncryptedHandshake) {
  // The seed is above 2147483647, so it covers a value that does not fit a signed 32-bit integer.
  ToolProcess serve({"serve", "--port", "0", "--encode", "--seed", "4000000000", "--quiet"});
  std::string first = serve.ReadLine();
  ASSERT_NE(first.find("listening on 127.0.0.1:"), std::string::npos) << first;
  net->Connect("127.0.0.1", std::stoi(first.substr(first.rfind(':') + 1)), true);
  ASSERT_TRUE(StepUntilSeen(1));
  EXPECT_TRUE(seen[0].ends_with(" CONNECT"));
  auto p = std::make_shared<Packet>(1001);
  p->WriteString("ping");
  net->Send(p);
  ASSERT_TRUE(StepUntilSeen(2));
  EXPECT_TRUE(seen[1].ends_with(" packet 1001"));
  EXPECT_EQ(lastPacket->ReadString(), "ping");
  EXPECT_EQ(serve.Stop(SIGINT), 0);
  ASSERT_TRUE(StepUntilSeen(3));
  EXPECT_TRUE(seen[2].ends_with(" CLOSE")) << "the server's shutdown closes its clients";
}

TEST(WarNetDeclaration, ScriptsSeeTheNamesAsDeclared) {
  std::vector<std::string> names;
  for (auto& m : engine::ClassDescriber::Describe(WarNet::StaticClass())) names.push_back(m.name);
  // The comparison includes the order, so adding, renaming or moving a declared member means
  // changing this list too.
  EXPECT_EQ(names, (std::vector<std::string>{"instance", "SingtonInit", "Connect", "Send", "Close", "onNetEvent",
                                             "onReceivePacketEvent", "noNet"}));
  auto values = DeclareNetEventType().values;
  ASSERT_EQ(values.size(), 3u);
  // Scripts see these as plain numbers, so reordering the enum would change what their comparisons
  // mean.
  EXPECT_EQ(values[0], (std::pair<std::string_view, int64_t>{"CONNECT", 0}));
  EXPECT_EQ(values[1], (std::pair<std::string_view, int64_t>{"CONNECT_ERROR", 1}));
  EXPECT_EQ(values[2], (std::pair<std::string_view, int64_t>{"CLOSE", 2}));
}

}  // namespace
