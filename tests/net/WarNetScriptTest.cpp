// The network service's main paths from Lua, through `redoubt script`, against `redoubt serve`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/net/ConnectionTestPeers.h"
#include "tests/testkit/TestKit.h"

namespace fs = std::filesystem;
using namespace nettest;

TEST(WarNetScript, TheMainPathsRunFromLua) {
  const fs::path redoubt = testkit::BinaryDir() / "app/redoubt";
  ASSERT_TRUE(fs::exists(redoubt)) << redoubt;
  // Port 0 lets the system pick a free port, so the real number has to be read from the server's
  // first line before the script can be written.
  ToolProcess serve({"serve", "--port", "0", "--encode", "--quiet"});
  std::string first = serve.ReadLine();
  ASSERT_NE(first.find("listening on 127.0.0.1:"), std::string::npos) << first;
  std::string port = first.substr(first.rfind(':') + 1);

  testkit::TempDir work;
  const fs::path script = work / "main.lua";
  // The two globals are set ahead of dofile so that the shared Lua file finds the port and the
  // path of the check helper when it runs.
  testkit::WriteFile(script, "PORT = " + port + "\nCHECK = '" + (testkit::SourceDir() / "tests/lua/check.lua").string() +
                                 "'\ndofile('" + (testkit::SourceDir() / "tests/net/lua/warnet_main_paths.lua").string() +
                                 "')\n");
  const fs::path output = work / "output.txt";
  const std::string command = redoubt.string() + " script " + script.string() + " --data " +
                              (work / "host-data").string() + " --timeout 30 > " + output.string() + " 2>&1";
  // Both output streams go to the file, so a failing run shows its whole text here.
  EXPECT_EQ(std::system(command.c_str()), 0) << testkit::ReadFile(output);
  std::string text = testkit::ReadFile(output);
  EXPECT_NE(text.find("all checks passed"), std::string::npos) << text;
  // This error is expected: names under .invalid never resolve, so the line shows that the script
  // went through a failed lookup.
  EXPECT_NE(text.find("[CONNECT ERROR]No such host is known: nohost.invalid"), std::string::npos) << text;
  EXPECT_EQ(serve.Stop(SIGTERM), 0);
}
