// `redoubt debug` against a host-side connection that took over the accepted socket, as the Lua
// debugger does: the tool handshakes, sends typed lines as Lua (type 99) and prints type-301 lines.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "net/ConnectionProxy.h"
#include "tests/net/ConnectionTestPeers.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using namespace nettest;

namespace {

// The tool started against a host-side connection that has taken over the tool's socket.
class ConnectionDebugTool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testkit::UseDevSettings(); }
  ConnectionDebugTool()
      : tool({"debug", "--port", std::to_string(listener.port())}), host(ConnectionProxy::Create()), seen(*host) {
    host->SetClient(std::shared_ptr<TcpSocket>(listener.Accept()));
  }

  engine::LogCapture log;
  TcpListener listener{"127.0.0.1", 0};
  ToolProcess tool;
  std::shared_ptr<ConnectionProxy> host;
  Recorder seen;
};

TEST_F(ConnectionDebugTool, SendsEachLineAsLuaAndPrintsTheHostsLines) {
  ASSERT_TRUE(WaitFor([&] { return seen.Connects() == 1; })) << "the tool's handshake";

  tool.Write("print('hello')\n\nlocal x = 1\r\n");
  ASSERT_TRUE(WaitFor([&] { return seen.PacketCount() == 2; }));
  EXPECT_EQ(seen.PacketAt(0)->Type(), 99);
  EXPECT_EQ(seen.PacketAt(0)->ReadString(), "print('hello')");
  EXPECT_EQ(seen.PacketAt(1)->ReadString(), "local x = 1");  // blank lines are skipped, CR dropped

  for (std::string line : {"hello", "[string \"x\"]:1: unexpected symbol near 'x'"}) {
    auto reply = std::make_shared<Packet>(301);
    reply->WriteString(line);
    host->Send(reply);
    EXPECT_EQ(tool.ReadLine(), line);
  }

  host->Close();  // the host goes away: the tool ends by itself
  EXPECT_EQ(tool.Stop(), 0);
  EXPECT_TRUE(WaitFor([&] { return host.use_count() == 1; }));
}

TEST_F(ConnectionDebugTool, EndsWhenItsInputEnds) {
  ASSERT_TRUE(WaitFor([&] { return seen.Connects() == 1; }));
  tool.CloseInput();
  EXPECT_EQ(tool.Stop(), 0);
  ASSERT_TRUE(WaitFor([&] { return seen.Closes() == 1; }));
}

}  // namespace
