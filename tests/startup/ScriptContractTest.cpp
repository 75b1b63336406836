// Scripts written against the exposed surface run unchanged: static properties read as values, the
// packet's bytes are its own, characters take one-character texts, every component can be copied.
#include <gtest/gtest.h>

#include "bind/LuaServer.h"
#include "engine/Log.h"
#include "engine/ObjectTemplate.h"
#include "net/WarNet.h"
#include "startup/BootScene.h"
#include "tests/testkit/TestKit.h"

namespace {

// Runs Lua snippets against the full set of game classes and checks that host objects behave as
// scripts expect. Each snippet makes its own assertions, and Run turns a script error into a test
// failure; where a change must cross between the two sides, the C++ code checks or changes the
// host value between snippets. All snippets of a test share one Lua state, so a global such as
// kept carries over from one to the next.
class ScriptContractTest : public ::testing::Test {
 protected:
  ScriptContractTest() {
    // The game's classes are installed before the state is initialised, so that the snippets can
    // name them.
    redoubt::InstallGame();
    lua.Init();
  }
  // Runs `code`; fails the test with the script's error.
  void Run(const std::string& code) { EXPECT_TRUE(lua.RunString(code, "contract")) << lua.lastError(); }
  // Declared before lua so that it is destroyed after it: the state closes while the engine still
  // exists.
  testkit::TestEngine test;
  bind::LuaServer lua;
};

TEST_F(ScriptContractTest, ServiceInstancesAndSettingsAreStaticProperties) {
  // The rawset matters because reading instance left a plain field in the class table, and Lua
  // assigns to an existing field without calling any handler. With the field cleared, the
  // assignment reaches the host, which refuses it, and pcall returns false.
  Run(R"LUA(
    local net = WarNet.instance
    assert(type(net) ~= "function" and net ~= nil, "WarNet.instance is the service")
    assert(net == WarNet.instance, "one service")
    net.onNetEvent = function() end                       -- write-only
    assert(not pcall(function() return net.onNetEvent end), "reading a write-only member fails")
    WarNet.noNet = true
    assert(WarNet.noNet == true)
    WarNet.noNet = false
    assert(SLuaBreakPoint.instance ~= nil and NativeExtension.instance ~= nil and TovrimaSDK.instance ~= nil)
    rawset(WarNet, "instance", nil)                    -- not kept: the write below reaches the host
    assert(not pcall(function() WarNet.instance = nil end), "instance is read-only")
    assert(DownLoadStatus.None == 0 and DownLoadStatus.DownLoading == 1 and DownLoadStatus.Finish == 3
           and DownLoadStatus.Error == 4)
  )LUA");
}

TEST_F(ScriptContractTest, KeptServiceInstancesAndFlagsStayTrue) {
  engine::LogCapture log;
  Run(R"LUA(
    kept = WarNet.instance
    assert(rawequal(rawget(WarNet, "instance"), kept), "a read-only instance is a plain field once read")
    WarNet.noNet = true                               -- writable: reaches the host at once
  )LUA");
  EXPECT_TRUE(redoubt::WarNet::noNet.get());
  redoubt::WarNet::noNet = false;                     // and the host's change reaches the script
  Run(R"LUA(
    assert(WarNet.noNet == false)
    assert(rawequal(WarNet.instance, kept))          -- every announced change drops what was kept: read again
    WarNet.instance = nil                             -- a plain field now: Lua lets it through
  )LUA");
  // The assignment of nil raised no error in the script; the step is where the host notices it,
  // logs it and puts the value back.
  test.Step();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "WarNet.instance is read-only: a script assigned it"));
  Run(R"LUA(assert(rawequal(WarNet.instance, kept), "the host's value is back"))LUA");
}

TEST_F(ScriptContractTest, APacketsBytesAreThePacketAndCharactersAreTextsOrNumbers) {
  // Lua indexes from 1, so bytes[9] is offset 8: eight bytes come before the first written
  // character. "A" is stored as 65 there and the number 66 follows. In the incoming packet the
  // first ReadChar returns the fifth byte, 72, so reading starts after the first four.
  Run(R"LUA(
    local p = Packet(7)
    p:WriteChar("A")
    p:WriteChar(66)
    local bytes = p:GetBytes()
    assert(#bytes == Packet.BufferSize)
    assert(bytes[9] == 65 and bytes[10] == 66, "the writes are in the bytes")
    bytes[11] = 67                                   -- and writes through the bytes are in the packet
    assert(p:GetBytes()[11] == 67)
    assert(not pcall(function() p:WriteChar("AB") end), "two characters are not a character")
    local incoming = Packet()
    incoming:Set(6, ByteArray{0, 0, 0, 9, 72, 73}, 0)
    assert(incoming:ReadChar() == 72, "ReadChar answers a number")
  )LUA");
}

TEST_F(ScriptContractTest, AnObjectCarryingTextCopiesAndTemplatesNameIt) {
  engine::LogCapture log;
  Run(R"LUA(
    local go = GameObject("label")
    go:AddComponent(TText)
    local copy = Object.Instantiate(go)
    assert(copy ~= nil, "the copy was made")
    assert(copy:GetComponent(TText) ~= nil, "with its text")
  )LUA");
  std::string error;
  auto tmpl = engine::ObjectTemplate::Parse(
      R"({"format":"redoubt-template","version":1,"root":{"name":"Label","components":[{"class":"TText"}]}})", "label",
      {}, &error);
  EXPECT_TRUE(tmpl) << error;
  // Covers both the copy and the template, since the capture has been open from the start of the
  // test.
  EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "TText"));
}

}  // namespace
