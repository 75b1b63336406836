// The content commands of the `redoubt` executable end to end: bundles and a signed manifest built
// twice from the same sources are byte-identical, and the host accepts the folder they make.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/Settings.h"
#include "tests/resources/ContentFixture.h"
#include "tests/resources/ToolRunner.h"

namespace redoubt::testing {
namespace {

// Fixture that drives the built executable through a shell command line and checks the files it
// leaves behind. BuildUpdate makes the bundles first and the manifest last, because the manifest
// describes the files already in the folder.
class ManifestCommandTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    tool_ = testkit::BinaryDir() / "app/redoubt";
    // A skip in SetUp keeps the test body from running, so a build without the executable reports
    // skipped tests, not failed ones.
    if (!fs::exists(tool_)) GTEST_SKIP() << "the redoubt executable is not built";
  }
  // Runs the tool; its exit status and output.
  std::pair<int, std::string> Run(const std::string& args) { return tools::RunRedoubt(args); }
  std::string Key() const { return (testkit::SourceDir() / "config/manifest-signing-key.DEVELOPMENT-ONLY.pem").string(); }

  // Builds the whole update into `out`; the bytes of the manifest bundle.
  std::string BuildUpdate(const fs::path& out) {
    // Both builds write the same contents to the same source paths, and only `out` differs. The
    // output path must therefore not leak into the bundles or the manifest.
    const fs::path src = sources();
    testkit::WriteFile(src / "common/greeting.txt", "hello");
    testkit::WriteFile(src / "login/panel.prefab", R"({"format":"redoubt-template","version":1,"root":{"name":"Panel"}})");
    testkit::WriteFile(src / "login/title.txt", "Log in");
    testkit::WriteFile(out / "lua/6d61696e.bytes", "packed script");
    auto [s1, o1] = Run("bundle common '" + (src / "common/greeting.txt").string() + "' --out '" + (out / "ab").string() + "'");
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(s1, 0) << o1;
    auto [s2, o2] = Run("bundle ui/login.ab '" + (src / "login/title.txt").string() + "' '" +
                        (src / "login/panel.prefab").string() + "' --depend common --out '" + (out / "ab").string() + "'");
    EXPECT_EQ(s2, 0) << o2;
    // The manifest goes into the same "ab" folder that it describes, where the host looks for it
    // next to the bundles.
    auto [s3, o3] = Run("manifest --bundles '" + (out / "ab").string() + "' --scripts '" + (out / "lua").string() +
                        "' --version 1.2.3 --remote login --mediator LoginMediator --key '" + Key() + "' --out '" +
                        (out / "ab").string() + "'");
    EXPECT_EQ(s3, 0) << o3;
    return testkit::ReadFile(out / "ab/617070636f6e666967.ab");
  }

  fs::path tool_;
};

TEST_F(ManifestCommandTest, BuildsTheSameSignedUpdateTwiceAndTheHostAcceptsIt) {
  const std::string first = BuildUpdate(root_ / "one");
  const std::string second = BuildUpdate(root_ / "two");
  // Two empty strings would compare equal, so the first result has to be shown to hold something.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  EXPECT_EQ(testkit::ReadFile(root_ / "one/ab/6c6f67696e.ab"), testkit::ReadFile(root_ / "two/ab/6c6f67696e.ab"));
  EXPECT_TRUE(AppConfig::VerifyAssets((root_ / "one").string()));

  std::string error;
  auto manifest = Loader::BlockLoadSignedManifest((root_ / "one/ab/617070636f6e666967.ab").string(), &error);
  ASSERT_NE(manifest, nullptr) << error;
  EXPECT_EQ(manifest->version, "1.2.3");
  EXPECT_EQ(manifest->depends.abs, (std::vector<std::string>{"636f6d6d6f6e.ab", "6c6f67696e.ab"}));
  // Entries are indexes into `abs`: the login bundle at 1 lists common at 0 and itself at 1.
  EXPECT_EQ(manifest->depends.info[1].depend, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(manifest->allMediators, std::vector<std::string>{"LoginMediator"});
  EXPECT_TRUE(manifest->isRemote("6c6f67696e.ab"));
}

TEST_F(ManifestCommandTest, PrintsThePublicKeyAndRefusesBadInput) {
  auto [status, out] = Run("manifest --print-public-key --key '" + Key() + "'");
  EXPECT_EQ(status, 0);
  // The output must be the key and one newline, nothing else, so that it can be pasted into the
  // settings as it is.
  EXPECT_EQ(out, engine::Settings::Current().Text("manifest_public_key") + "\n");

  testkit::WriteFile(root_ / "not-a-key.pem", "nothing");
  auto [badKey, badKeyOut] =
      Run("manifest --bundles '" + root_.path().string() + "' --version 1.0.0 --key '" + (root_ / "not-a-key.pem").string() +
          "' --out '" + (root_ / "out").string() + "'");
  // The status alone could come from another error, so the message is checked as well.
  EXPECT_NE(badKey, 0);
  EXPECT_NE(badKeyOut.find("not an Ed25519 private key"), std::string::npos) << badKeyOut;

  testkit::WriteFile(root_ / "odd.xyz", "?");
  auto [badFile, badFileOut] = Run("bundle odd '" + (root_ / "odd.xyz").string() + "' --out '" + (root_ / "out").string() + "'");
  EXPECT_NE(badFile, 0);
  // A refused source must leave no bundle under the output name.
  EXPECT_FALSE(fs::exists(root_ / "out" / "6f6464.ab"));
}

}  // namespace
}  // namespace redoubt::testing
