// The Lua debugging console as the scripts use it: a tool on loopback plays the server's part of the
// handshake, its type-99 code runs in the main Lua state on the frame loop, and what that state
// prints or reports comes back as type-301 lines; other types reach `msgIn`.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "net/ServerSession.h"
#include "net/SLuaBreakPoint.h"
#include "resources/AssetBundlePathDefine.h"
#include "startup/HostSetup.h"
#include "startup/SLuaEntry.h"
#include "startup/SingtonMng.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using engine::LogLevel;

namespace sluatest {

// The host's Lua state for the tests of the debugger, also for the test file that cannot include the
// binding layer beside the socket headers.
void StartMainLua(const std::filesystem::path& data) {
  testkit::UseDevSettings();
  engine::Application::info().persistentDataPath = data;
  InstallHost();
  SLuaEntry::instance()->StartState();
}

}  // namespace sluatest

namespace {

// The debugging tool's side, in process: handshakes, sends packets, keeps what the host sends.
class Tool : public ServerSession::Handler {
 public:
  // Handshakes `handshakeAfter` after connecting, as a tool on a slow machine may.
  explicit Tool(uint16_t port, std::chrono::milliseconds handshakeAfter = std::chrono::milliseconds(0))
      : session_(std::shared_ptr<TcpSocket>(TcpSocket::Connect("127.0.0.1", port)), 0x5eed, Pike::GENIUS_NUMBER(),
                 ConnectionProxy::kDefaultMaxFrameBytes) {
    if (handshakeAfter.count() == 0) session_.SendHandshake(false);
    reader_ = std::thread([this, handshakeAfter] {
      if (handshakeAfter.count() > 0) {
        std::this_thread::sleep_for(handshakeAfter);
        session_.SendHandshake(false);
      }
      session_.Run(*this);
    });
  }
  ~Tool() { Disconnect(); }
  void Disconnect() {
    session_.Close();
    if (reader_.joinable()) reader_.join();
  }
  void Send(int32_t type, const std::string& text) {
    Packet p(type);
    p.WriteString(text);
    session_.Send(p);
  }
  void RunLua(const std::string& code) { Send(99, code); }

  void OnPacket(ServerSession&, Packet& p) override {
    std::lock_guard lock(mutex_);
    received_.push_back(std::to_string(p.Type()) + " " + p.ReadString());
  }
  // Each packet as "<type> <string>".
  std::vector<std::string> Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  ServerSession session_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
};

class SLuaBreakPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sluatest::StartMainLua(data.path());
    SLuaBreakPoint::port = 0;
    debugger = SLuaBreakPoint::instance();
  }
  void TearDown() override { SLuaBreakPoint::port = DebugConsole::kDefaultPort; }

  bind::LuaServer& lua() { return *SLuaEntry::instance()->lua; }
  std::unique_ptr<Tool> Connect() {
    auto tool = std::make_unique<Tool>(debugger->listeningPort());
    EXPECT_TRUE(test.StepUntil([&] { return debugger->connected(); }));
    return tool;
  }
  // Steps frames until the tool has received `count` packets; the last one.
  std::string Nth(Tool& tool, size_t count) {
    if (!test.StepUntil([&] { return tool.Received().size() >= count; }, 20000)) return "(nothing came)";
    return tool.Received()[count - 1];
  }

  testkit::TempDir data;
  engine::LogCapture log;
  testkit::TestEngine test;
  SLuaBreakPoint* debugger = nullptr;
};

TEST_F(SLuaBreakPointTest, CodeFromTheToolRunsInTheMainStateAndItsOutputAndErrorsComeBack) {
  debugger->StartDebug();
  ASSERT_TRUE(debugger->listening());
  EXPECT_TRUE(log.Contains(LogLevel::Info, "===========SLuaBreakPoint START========="));
  auto tool = Connect();
  EXPECT_TRUE(log.Contains(LogLevel::Info, "==============Debugger Connected=============="));

  tool->RunLua("SEEN_BY_THE_GAME = 6 * 7 print('hello from the tool')");
  EXPECT_EQ(Nth(*tool, 1), "301 hello from the tool");
  lua().RunString("assert(SEEN_BY_THE_GAME == 42)");  // the same state the game runs in
  EXPECT_EQ(lua().lastError(), "");

  tool->RunLua("local x = = 1");
  EXPECT_EQ(Nth(*tool, 2), "301 debugger:1: unexpected symbol near '='");
  tool->RunLua("error('boom')");
  std::string runtime = Nth(*tool, 3);
  EXPECT_TRUE(runtime.starts_with("301 debugger:1: boom")) << runtime;
  EXPECT_EQ(tool->Received().size(), 3u) << "each failure comes back once";

  // The game's own output goes to the tool as well.
  lua().RunString("print('from the game') error('the game failed')");
  EXPECT_EQ(Nth(*tool, 4), "301 from the game");
  EXPECT_NE(Nth(*tool, 5).find("the game failed"), std::string::npos);
}

TEST_F(SLuaBreakPointTest, LinesBeforeASlowToolsHandshakeWaitForItAndTheSessionStays) {
  debugger->StartDebug();
  auto tool = std::make_unique<Tool>(debugger->listeningPort(), std::chrono::milliseconds(500));
  ASSERT_TRUE(test.StepUntil([&] { return debugger->connected(); }));
  lua().RunString("print('while the tool shakes hands') error('and a failure')");
  EXPECT_EQ(Nth(*tool, 1), "301 while the tool shakes hands");
  EXPECT_NE(Nth(*tool, 2).find("and a failure"), std::string::npos);
  EXPECT_TRUE(debugger->connected());
  EXPECT_FALSE(log.Contains(LogLevel::Error, "[CONNECT ERROR]"));
  tool->RunLua("print('after')");
  EXPECT_EQ(Nth(*tool, 3), "301 after");
}

TEST_F(SLuaBreakPointTest, TheToolsOwnErrorsGoToTheToolOnly) {
  debugger->StartDebug();
  int gameHeard = 0;
  const int token = lua().AddErrorListener([&](std::string_view) { ++gameHeard; });
  auto tool = Connect();
  tool->RunLua("local x = = 1");
  EXPECT_EQ(Nth(*tool, 1), "301 debugger:1: unexpected symbol near '='");
  tool->RunLua("error('typo')");
  EXPECT_TRUE(Nth(*tool, 2).starts_with("301 debugger:1: typo"));
  EXPECT_EQ(gameHeard, 0) << "a console like `redoubt script`'s would have ended the game";
  EXPECT_FALSE(log.Contains(LogLevel::Error, "typo"));
  lua().RunString("error('the game failed')");
  EXPECT_EQ(gameHeard, 1) << "the game's own errors are still the game's";
  lua().RemoveListener(token);
}

TEST_F(SLuaBreakPointTest, ScriptsHearOtherPacketTypesThroughMsgInAndAnswerWithWrite) {
  debugger->StartDebug();
  auto tool = Connect();
  tool->RunLua(
      "SLuaBreakPoint.instance.msgIn = function(p) SLuaBreakPoint.Write(p.Type + 1, 'got ' .. p:ReadString()) end");
  tool->Send(7, "seven");
  EXPECT_EQ(Nth(*tool, 1), "8 got seven");

  // Read waits on the frame loop for the tool's next packet, which then skips msgIn.
  tool->RunLua("local p = SLuaBreakPoint.Read() print('read ' .. p.Type .. ' ' .. p:ReadString())");
  tool->Send(5, "five");
  EXPECT_EQ(Nth(*tool, 2), "301 read 5 five");
  test.Step(5);
  EXPECT_EQ(tool->Received().size(), 2u);
}

TEST_F(SLuaBreakPointTest, ADisconnectedToolIsForgottenAndANewOneCanConnect) {
  debugger->StartDebug();
  {
    auto first = Connect();
    first->RunLua("print('one')");
    EXPECT_EQ(Nth(*first, 1), "301 one");
    first->Disconnect();
    ASSERT_TRUE(test.StepUntil([&] { return !debugger->connected(); }));
  }
  EXPECT_EQ(SLuaBreakPoint::Read(), nullptr) << "no tool: nothing to read";
  lua().RunString("print('nobody listens')");  // without a tool the output goes nowhere, harmlessly

  auto second = Connect();
  second->RunLua("print('two')");
  EXPECT_EQ(Nth(*second, 1), "301 two");
}

TEST_F(SLuaBreakPointTest, WithTheSettingOffNothingListensAndAWarningIsLogged) {
  uint16_t free;
  {
    TcpListener probe("127.0.0.1", 0);
    free = probe.port();
  }
  EXPECT_THROW(TcpSocket::Connect("127.0.0.1", free), std::system_error) << "nothing before StartDebug";
  std::string settings = testkit::ReadFile(testkit::SourceDir() / "config/dev-settings.json");
  settings.replace(settings.find("\"lua_debugger\": true"), 20, "\"lua_debugger\": false");
  engine::Settings::SetCurrent(engine::Settings::Parse(settings));
  SLuaBreakPoint::port = free;
  debugger->StartDebug();
  EXPECT_FALSE(debugger->listening());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "the Lua debugger is off in the settings"));
  EXPECT_THROW(TcpSocket::Connect("127.0.0.1", free), std::system_error);
  SLuaBreakPoint::Write(301, "nobody");  // harmless without a tool
  test.Step(3);
}

TEST_F(SLuaBreakPointTest, TheServiceStopsListeningWhenTheSceneServicesAreDestroyed) {
  debugger->StartDebug();
  const uint16_t port = debugger->listeningPort();
  auto tool = Connect();
  SingtonMng::Destroy();
  test.Step(2);
  EXPECT_THROW(TcpSocket::Connect("127.0.0.1", port), std::system_error);
}

}  // namespace
