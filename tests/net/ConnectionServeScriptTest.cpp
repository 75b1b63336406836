// `redoubt serve --script`: a Lua file's handlers answer the clients of the reference server.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "net/ConnectionProxy.h"
#include "tests/net/ConnectionTestPeers.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using namespace nettest;

namespace {

TEST(ConnectionServeScript, TheScriptGreetsAnswersAndClosesClients) {
  testkit::UseDevSettings();
  engine::LogCapture log;
  // Port 0 lets the system choose a free port, so the test must read the real one from the
  // process's first output line.
  ToolProcess serve({"serve", "--port", "0", "--quiet", "--script",
                     (testkit::SourceDir() / "tests/net/lua/serve_script.lua").string()});
  std::string first = serve.ReadLine();
  ASSERT_NE(first.find("listening on 127.0.0.1:"), std::string::npos) << first;
  auto cp = ConnectionProxy::Create();
  Recorder seen(*cp);
  // The digits after the last colon are the port; the colon itself is skipped by the + 1.
  cp->Connect("127.0.0.1", std::stoi(first.substr(first.rfind(':') + 1)));
  // Waiting for the greeting before sending anything fixes it at index 0, so the replies take
  // indexes 1 and 2.
  ASSERT_TRUE(WaitFor([&] { return seen.PacketCount() == 1; }));
  EXPECT_EQ(seen.PacketAt(0)->Type(), 500);
  EXPECT_EQ(seen.PacketAt(0)->ReadString(), "welcome 1");

  for (int32_t value : {21, -4}) {
    auto p = std::make_shared<Packet>(10);
    p->WriteInt(value);
    cp->Send(p);
  }
  ASSERT_TRUE(WaitFor([&] { return seen.PacketCount() == 3; }));
  // Each reply carries the doubled value, then a running count: 21 gives 42 and 1, -4 gives -8 and
  // 2.
  for (size_t i = 1; i <= 2; ++i) {
    auto reply = seen.PacketAt(i);
    EXPECT_EQ(reply->Type(), 11);
    EXPECT_EQ(reply->ReadInt(), i == 1 ? 42 : -8);
    EXPECT_EQ(reply->ReadInt(), static_cast<int32_t>(i));
  }

  cp->Send(std::make_shared<Packet>(9));  // the script closes this client
  ASSERT_TRUE(WaitFor([&] { return seen.Closes() == 1; }));
  EXPECT_EQ(serve.ReadLine(), "closed 1");
  EXPECT_EQ(serve.Stop(SIGTERM), 0);
  // Stop has already waited for the exit, so this drains what is left in the pipe and ends at end
  // of file.
  std::string rest = serve.ReadRest();
  EXPECT_NE(rest.find("redoubt serve: SIGTERM, stopping"), std::string::npos) << rest;
  EXPECT_NE(rest.find("redoubt serve: stopped"), std::string::npos) << rest;
}

}  // namespace
