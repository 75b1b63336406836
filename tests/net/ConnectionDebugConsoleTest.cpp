// The debugging console's network half with the real `redoubt debug` tool: the settings gate, the
// take-over of the tool's socket, one packet per frame, output lines, disconnect and reconnect.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "net/DebugConsole.h"
#include "tests/net/ConnectionTestPeers.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using namespace nettest;
using engine::LogLevel;

namespace {

// Runs the debugging console on loopback and plays the game loop by calling Step, which accepts a
// tool and hands out at most one packet per call. The peer is the real tool process, or a bare
// socket where the moment of the handshake matters. Typed lines come in as packets of Lua code,
// and LuaLog and Write send packets back. Tests therefore keep stepping until the connection state
// changes before they rely on it.
class ConnectionDebugConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { testkit::UseDevSettings(); }
  // Steps the console (one call per frame) until a packet comes.
  std::shared_ptr<Packet> NextPacket() {
    std::shared_ptr<Packet> p;
    // The condition stores the packet that ends the wait. After a time-out p is still null, so
    // callers assert it.
    WaitFor([&] { return (p = console.Step()) != nullptr; });
    return p;
  }
  ToolProcess StartTool() { return ToolProcess({"debug", "--port", std::to_string(console.port())}); }
  engine::LogCapture log;
  DebugConsole console;
};

TEST_F(ConnectionDebugConsoleTest, ListensOnlyWhenTheSettingsAllowIt) {
  // Binding to port 0 finds a free port, and the end of the block releases it for the console to
  // use.
  uint16_t port;
  {
    TcpListener probe("127.0.0.1", 0);
    port = probe.port();
  }
  std::string settings = testkit::ReadFile(testkit::SourceDir() / "config/dev-settings.json");
  // 20 is the length of the text being replaced. If the config spells it differently, find returns
  // npos and replace throws.
  settings.replace(settings.find("\"lua_debugger\": true"), 20, "\"lua_debugger\": false");
  engine::Settings::SetCurrent(engine::Settings::Parse(settings));
  EXPECT_FALSE(console.Start(port));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "the Lua debugger is off in the settings"));
  EXPECT_THROW(TcpSocket::Connect("127.0.0.1", port), std::system_error) << "nothing listens";

  testkit::UseDevSettings();
  ASSERT_TRUE(console.Start(port));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "SLuaBreakPoint: listening on 127.0.0.1:" + std::to_string(port)));
  EXPECT_NO_THROW(TcpSocket::Connect("127.0.0.1", port));
}

TEST_F(ConnectionDebugConsoleTest, ATypedLineArrivesAsCodeAndOutputLinesReachTheTool) {
  ASSERT_TRUE(console.Start(0));
  EXPECT_EQ(console.Step(), nullptr);
  ToolProcess tool = StartTool();
  ASSERT_TRUE(WaitFor([&] {
    console.Step();
    return console.connected();
  }));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "==============Debugger Connected=============="));
  EXPECT_TRUE(log.Contains(LogLevel::Info, " Connected!"));

  tool.Write("print('a')\nprint('b')\n");
  std::this_thread::sleep_for(100ms);  // both arrive before the next frame
  auto first = console.Step();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Type(), DebugConsole::kRunLua);
  EXPECT_EQ(first->ReadString(), "print('a')");
  auto second = console.Step();  // one per frame: the second was already queued
  ASSERT_TRUE(second);
  EXPECT_EQ(second->ReadString(), "print('b')");

  console.LuaLog("a");
  console.LuaLog(std::string(5000, 'x'));  // longer than a packet: cut, not lost
  EXPECT_EQ(tool.ReadLine(), "a");
  // The 10 bytes taken off are the length field (4), the type (4) and the string's own length (2).
  EXPECT_EQ(tool.ReadLine(), std::string(Packet::BufferSize - 10, 'x'));
  console.Write(7, "custom");
  // The 8 bytes are the string's 2-byte length and the six letters of the text; the type is not
  // counted.
  EXPECT_EQ(tool.ReadLine(), "[packet of type 7, 8 bytes]");
}

TEST_F(ConnectionDebugConsoleTest, ADisconnectedToolsQueueIsDroppedAndANewToolCanConnect) {
  ASSERT_TRUE(console.Start(0));
  {
    ToolProcess tool = StartTool();
    ASSERT_TRUE(WaitFor([&] {
      console.Step();
      return console.connected();
    }));
    tool.Write("one\ntwo\nthree\n");
    auto p = NextPacket();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ReadString(), "one");
    tool.CloseInput();
    EXPECT_EQ(tool.Stop(), 0);
  }
  ASSERT_TRUE(WaitFor([&] {
    console.Step();
    return !console.connected();
  }));
  EXPECT_EQ(console.Read(), nullptr) << "no tool: nothing to read, and the old queue is gone";

  ToolProcess again = StartTool();
  ASSERT_TRUE(WaitFor([&] {
    console.Step();
    return console.connected();
  }));
  again.Write("four\n");
  // There is no polling here: the test relies on Read to wait for the line while a tool is
  // connected.
  auto p = console.Read();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ReadString(), "four");
}

TEST_F(ConnectionDebugConsoleTest, LinesWrittenBeforeTheToolsHandshakeWaitForIt) {
  ASSERT_TRUE(console.Start(0));
  auto raw = TcpSocket::Connect("127.0.0.1", console.port());  // connects, handshakes later
  ASSERT_TRUE(WaitFor([&] {
    console.Step();
    return console.connected();
  }));
  console.LuaLog("early");
  for (int i = 0; i < 20; ++i) {
    console.Step();
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(console.connected()) << "the tool is not dropped";
  raw->WriteAll(Handshake(7));
  PeerCipher cipher(7);
  // Length field, type, string length and five letters make 15 bytes. The length field reads 11
  // because it leaves itself out, and type 301 is 1 * 256 + 45.
  engine::Bytes wire(4 + 4 + 2 + 5);
  ASSERT_TRUE(raw->ReadFull(wire.data(), wire.size()));
  Pike::ctx_encode(cipher.receive, wire);
  EXPECT_EQ(wire, (engine::Bytes{0, 0, 0, 11, 0, 0, 1, 45, 0, 5, 'e', 'a', 'r', 'l', 'y'}));
  EXPECT_FALSE(log.Contains(LogLevel::Error, "[CONNECT ERROR]"));
}

}  // namespace
