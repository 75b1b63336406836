// The Lua debugger with the real `redoubt debug` tool: each typed line runs in the host's Lua state
// and the tool prints what comes back.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/Log.h"
#include "net/SLuaBreakPoint.h"
#include "tests/net/ConnectionTestPeers.h"
#include "tests/testkit/TestKit.h"

namespace sluatest {
void StartMainLua(const std::filesystem::path& data);  // SLuaBreakPointTest.cpp
}

using namespace redoubt;
using namespace nettest;

namespace {

TEST(SLuaBreakPointTool, TypedLinesRunInTheHostAndTheToolPrintsTheirOutputAndErrors) {
  testkit::TempDir data;
  engine::LogCapture log;
  testkit::TestEngine test;
  sluatest::StartMainLua(data.path());
  SLuaBreakPoint::port = 0;
  SLuaBreakPoint* debugger = SLuaBreakPoint::instance();
  debugger->StartDebug();
  SLuaBreakPoint::port = DebugConsole::kDefaultPort;
  ASSERT_TRUE(debugger->listening());

  ToolProcess tool({"debug", "--port", std::to_string(debugger->listeningPort())});
  // A separate process: give it real time to start and connect (sanitizer builds start slowly).
  ASSERT_TRUE(test.StepUntil([&] { return debugger->connected(); }, 50000));
  tool.Write("for i = 1, 2 do print('line ' .. i) end\nprint(1 +)\n");

  // The tool's output is read beside the frame loop, which has to keep running the code.
  std::vector<std::string> lines;
  std::atomic<bool> read{false};
  std::thread reader([&] {
    for (int i = 0; i < 3; ++i) lines.push_back(tool.ReadLine());
    read = true;
  });
  const bool allCame = test.StepUntil([&] { return read.load(); }, 5000);
  if (!allCame) tool.Stop(SIGKILL);  // ends the blocked read
  reader.join();
  ASSERT_TRUE(allCame);
  EXPECT_EQ(lines, (std::vector<std::string>{"line 1", "line 2", "debugger:1: unexpected symbol near ')'"}));

  tool.CloseInput();
  EXPECT_EQ(tool.Stop(), 0);
  EXPECT_TRUE(test.StepUntil([&] { return !debugger->connected(); }, 50000));
}

}  // namespace
