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

TEST(ConnectionDebugTool, SendsEachLineAsLuaAndPrintsTheHostsLines) {
  testkit::UseDevSettings();
  engine::LogCapture log;
  TcpListener listener("127.0.0.1", 0);
  ToolProcess tool({"debug", "--port", std::to_string(listener.port())});
  auto host = ConnectionProxy::Create();
  Recorder seen(*host);
  host->SetClient(std::shared_ptr<TcpSocket>(listener.Accept()));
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

TEST(ConnectionDebugTool, EndsWhenItsInputEnds) {
  testkit::UseDevSettings();
  engine::LogCapture log;
  TcpListener listener("127.0.0.1", 0);
  ToolProcess tool({"debug", "--port", std::to_string(listener.port())});
  auto host = ConnectionProxy::Create();
  Recorder seen(*host);
  host->SetClient(std::shared_ptr<TcpSocket>(listener.Accept()));
  ASSERT_TRUE(WaitFor([&] { return seen.Connects() == 1; }));
  tool.CloseInput();
  EXPECT_EQ(tool.Stop(), 0);
  ASSERT_TRUE(WaitFor([&] { return seen.Closes() == 1; }));
}

}  // namespace
