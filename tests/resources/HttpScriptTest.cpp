// The HTTP classes' main paths from Lua, through `redoubt script`, against the fault server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/resources/HttpTestSupport.h"
#include "tests/testkit/LocalServers.h"
#include "tests/testkit/TestKit.h"

namespace fs = std::filesystem;

// Starts the built executable as a separate process on a generated main.lua and judges it by exit
// status, printed output and the files it leaves behind. The test prepares both host folders, a
// partial download and the server's fault rules first, because std::system blocks until the
// process ends. Without the executable the test is skipped.
TEST(HttpScriptTest, TheMainPathsRunFromLua) {
  const fs::path redoubt = testkit::BinaryDir() / "app/redoubt";
  if (!fs::exists(redoubt)) GTEST_SKIP() << "the redoubt executable is not built in " << testkit::BinaryDir();
  testkit::TempDir root, data, work;
  testkit::WriteFile(root / "a/data.txt", "from a");
  testkit::WriteFile(root / "b/data.txt", "from b");
  redoubt::testing::MakeFile(root / "b/pack.bin", 200000, 31);
  testkit::WriteFile(data / "pack.bin.tmp", testkit::ReadFile(root / "b/pack.bin").substr(0, 50000));
  testkit::FaultServer server(root.path());
  // /a/ fails on all requests, so data.txt has to come from /b/. For pack.bin the first request
  // passes untouched and the second is cut after 1000 bytes; later ones are served in full.
  server.SetRules(R"([{"match": "/a/", "status": 500},
                      {"match": "/b/pack.bin", "times": 1},
                      {"match": "/b/pack.bin", "drop_after": 1000, "times": 1}])");

  const fs::path script = work / "main.lua";
  // The generated script only defines the globals and then hands over to the checked-in Lua file.
  testkit::WriteFile(script, "HOST = '" + server.Url("") + "'\nDATA = '" + data.path().string() + "'\nCHECK = '" +
                                 (testkit::SourceDir() / "tests/lua/check.lua").string() + "'\ndofile('" +
                                 (testkit::SourceDir() / "tests/resources/lua/http_main_paths.lua").string() + "')\n");
  const fs::path output = work / "output.txt";
  // Error output is merged into the same file, so a failure message shows everything the process
  // printed.
  const std::string command = redoubt.string() + " script " + script.string() + " --data " +
                              data.path().string() + " --timeout 30 > " + output.string() + " 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << testkit::ReadFile(output);
  EXPECT_NE(testkit::ReadFile(output).find("all checks passed"), std::string::npos) << testkit::ReadFile(output);
  EXPECT_EQ(redoubt::testing::Md5OfFile(data / "pack.bin"), redoubt::testing::Md5OfFile(root / "b/pack.bin"));
  EXPECT_EQ(testkit::ReadFile(data / "new/data.txt"), "from b");
}
