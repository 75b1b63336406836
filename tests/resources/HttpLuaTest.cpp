// The main paths as scripts drive them: both HTTP classes through their one declaration, in a real
// Lua state, against the fault server on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bind/Class.h"
#include "bind/LuaServer.h"
#include "engine/AssetBundle.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/WebRequest.h"
#include "resources/HTTPBreakPointLoader.h"
#include "resources/HTTPLoader.h"
#include "resources/ContentTools.h"
#include "startup/HostSetup.h"
#include "tests/resources/HttpTestSupport.h"
#include "tests/testkit/LocalServers.h"
#include "tests/testkit/TestKit.h"

namespace fs = std::filesystem;
using redoubt::HTTPBreakPointLoader;
using redoubt::HTTPLoader;

namespace {

// Runs Lua snippets that call HTTPLoader and HTTPBreakPointLoader and checks the outcome from both
// sides. The constructor registers the classes, starts the Lua state and the server, and hands
// scripts the globals HOST and DATA. Script callbacks only set Lua globals; the C++ side steps the
// engine until Global sees them, then runs asserts in Lua and compares files by digest. A failed
// Lua assert makes RunString return false, which Run reports together with the Lua error.
class HttpLuaTest : public ::testing::Test {
 protected:
  HttpLuaTest() {
    redoubt::InstallHost();
    redoubt::RegisterResourceClasses();  // the folder's own list
    lua_ = std::make_unique<bind::LuaServer>();
    lua_->Init();
    testkit::WriteFile(root_ / "a/data.txt", "from a");
    testkit::WriteFile(root_ / "b/data.txt", "from b");
    redoubt::testing::MakeFile(root_ / "b/pack.bin", 200000, 21);
    server_ = std::make_unique<testkit::FaultServer>(root_.path());
    // Comes last because it needs both the Lua state and the address of the running server.
    Run("HOST = '" + server_->Url("") + "'; DATA = '" + data_.path().string() + "'");
  }
  ~HttpLuaTest() override {
    // Scripts set this static field, so it would otherwise carry over into later tests.
    HTTPLoader::retryCount = 3;
    lua_.reset();
  }

  void Run(const std::string& code) { ASSERT_TRUE(lua_->RunString(code, "=test")) << lua_->lastError(); }
  // A global that was never set reads as nil and so counts as false, which lets tests poll before
  // any callback has run. The pop leaves the Lua stack as it was.
  bool Global(const char* name) {
    lua_getglobal(lua_->state(), name);
    const bool set = lua_toboolean(lua_->state(), -1) != 0;
    lua_pop(lua_->state(), 1);
    return set;
  }

  engine::LogCapture log_;
  testkit::TempDir root_;
  testkit::TempDir data_;
  redoubt::testing::DataFolderScope dataFolder_{data_.path()};
  std::unique_ptr<testkit::FaultServer> server_;
  testkit::TestEngine engine_;
  std::unique_ptr<bind::LuaServer> lua_;
};

TEST_F(HttpLuaTest, ScriptsFailOverToTheSecondHostAndSetTheRetryCount) {
  server_->SetRules(R"([{"match": "/a/", "status": 500}])");
  Run(R"(
    HTTPLoader.retryCount = 2
    calls = 0
    HTTPLoader.LoadString({HOST .. "/a", HOST .. "/b"}, "data.txt", nil,
      function(text) calls = calls + 1; answer = text end,
      function() calls = calls + 1; failed = true end)
    HTTPLoader.DownloadTo({HOST .. "/b"}, "pack.bin", DATA .. "/new/pack.bin",
      function() saved = true end, function() failed = true end)
  )");
  // The assignment in the script reached the static C++ field, and the two warnings counted below
  // show that the loader obeyed it.
  EXPECT_EQ(HTTPLoader::retryCount, 2);
  ASSERT_TRUE(redoubt::testing::StepUntilReal(engine_, [&] { return Global("answer") && Global("saved"); }));
  Run(R"(assert(answer == "from b", answer); assert(calls == 1); assert(not failed))");
  EXPECT_EQ(log_.Count(engine::LogLevel::Warning, server_->Url("/a/data.txt")), 2);
  EXPECT_EQ(redoubt::testing::Md5OfFile(data_ / "new/pack.bin"), redoubt::testing::Md5OfFile(root_ / "b/pack.bin"));
}

TEST_F(HttpLuaTest, ScriptsDriveTheDownloaderThroughItsFieldsAndOperations) {
  auto* loader = engine::GameObject::Create("downloader")->AddComponent<HTTPBreakPointLoader>();
  bind::Value<HTTPBreakPointLoader*>::Push(lua_->state(), loader);
  lua_setglobal(lua_->state(), "loader");
  // A quarter of the file, 50000 of 200000 bytes, is already there, so the download has to resume.
  // That is why the first progress value must be at least 50000 / 200000 = 0.25.
  testkit::WriteFile(data_ / "pack.bin.tmp", testkit::ReadFile(root_ / "b/pack.bin").substr(0, 50000));
  // The first rule carries no fault and is used up by the probe that Init sends. The second then
  // breaks off the next transfer after 1000 bytes, which gives the single retry reported as 1/5.
  server_->SetRules(R"([{"times": 1}, {"drop_after": 1000, "times": 1}])");  // the run after the probe drops
  Run(R"(
    loader.url = HOST .. "/b/pack.bin"
    loader.to = DATA .. "/pack.bin"
    retries = {}
    loader.progress = function(p) first = first or p; last = p end
    loader.retryEvent = function(n, of) retries[#retries + 1] = n .. "/" .. of end
    loader.suc = function() done = true end
    loader.err = function() failed = true end
    loader:Init()
    assert(loader.totalSize == 200000, tostring(loader.totalSize))
    assert(loader.curSize == 50000, tostring(loader.curSize))
    assert(loader.tmpPath == DATA .. "/pack.bin.tmp")
    assert(loader.ReadWriteTimeout == 2000 and loader.Timeout == 5000)
    assert(not loader:CheckFinish())
    loader:BeginLoad()
    assert(loader.status == 1)  -- DownLoading
  )");
  // Waits for either outcome, so a failed download is reported at once by the asserts and not by
  // the time limit.
  ASSERT_TRUE(redoubt::testing::StepUntilReal(engine_, [&] { return Global("done") || Global("failed"); }));
  Run(R"(
    assert(done and not failed)
    assert(first >= 0.25 and last <= 1, first .. " " .. last)
    assert(#retries == 1 and retries[1] == "1/5", retries[1])
    assert(loader.status == 0 and loader.retryCount == 1)  -- None
    assert(loader:CheckFinish())
  )");
  // Equal digests show that the kept part and the resumed parts were joined without a gap or an
  // overlap.
  EXPECT_EQ(redoubt::testing::Md5OfFile(data_ / "pack.bin"), redoubt::testing::Md5OfFile(root_ / "b/pack.bin"));
}

}  // namespace
