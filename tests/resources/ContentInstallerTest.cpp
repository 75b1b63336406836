// The content installer on real folders: what it refuses, what a commit leaves on disk, recovery of a
// commit cut short, and the roll-back of content that never reaches the launcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "resources/ContentInstaller.h"
#include "resources/QuobeALG.h"
#include "tests/resources/ContentFixture.h"

namespace redoubt::testing {
namespace {

// Each test builds its update folders with the real content tools and installs them synchronously,
// so the state on disk can be checked straight after the call. A folder from MakeUpdate is flat:
// two bundles, one script and the signed manifest that lists them. Link() is the path the game
// loads from, while Content() holds the slots and state.json behind it.
class ContentInstallerTest : public ContentFixture {
 protected:
  // An update folder of bundles and one script, signed as `version`.
  fs::path MakeUpdate(const std::string& name, const std::string& version, const std::string& text,
                      const std::string& script = "") {
    // The name goes into the common bundle and the default script, so two updates with different
    // names differ in content even when the greeting text is equal.
    const fs::path folder = root_ / name;
    BundleSources bundle{"greeting", {Source(name + "/greeting/hello.txt", text)}, {}};
    std::string error;
    EXPECT_FALSE(BuildBundle(bundle, folder, &error).empty()) << error;
    BundleSources other{"common", {Source(name + "/common/c.txt", "common " + name)}, {}};
    EXPECT_FALSE(BuildBundle(other, folder, &error).empty()) << error;
    testkit::WriteFile(folder / Script(), script.empty() ? "script of " + name : script);
    // The manifest comes last because it describes the files already in the folder. ManifestOf
    // presets version 1.0.1, so the wanted version has to be set before BuildManifest signs it.
    ManifestSources m = ManifestOf(folder, folder);
    m.version = version;
    EXPECT_FALSE(BuildManifest(m, folder, &error).empty()) << error;
    return folder;
  }
  static std::string Script() { return QuobeALG::EncodeHexString("main") + ".bytes"; }
  static std::string Greeting() { return QuobeALG::EncodeHexString("greeting") + ".ab"; }
  fs::path Link() const { return updateFolder(); }
  fs::path Content() const { return fs::path(engine::Application::persistentDataPath()) / "content"; }
  // The message is handed out on failure too, since the refusal cases compare its text.
  bool Install(const fs::path& folder, const std::string& installed, std::string* message = nullptr) {
    std::string m;
    const bool ok = ContentInstaller::InstallNow(folder.string(), installed, m);
    if (message) *message = m;
    return ok;
  }
  std::string State() const { return testkit::ReadFile(Content() / "state.json"); }
};

TEST_F(ContentInstallerTest, AVerifiedUpdateBecomesTheUpdateFolderInOneStep) {
  // Content from before the installer: a plain update folder with one file the new content keeps.
  const fs::path first = MakeUpdate("first", "1.0.5", "hello one");
  // SetUp left an empty folder here. fs::remove takes an empty folder or a link itself, and throws
  // on a folder with files in it, so the copy below surely starts from nothing.
  fs::remove(updateFolder());
  fs::create_directories(updateFolder());
  for (const auto& f : fs::directory_iterator(first)) fs::copy_file(f.path(), updateFolder() / f.path().filename());
  const std::string keptScript = Md5OfFile(updateFolder() / Script());

  // The script text repeats the default that MakeUpdate("first") wrote, "script of first". The
  // second manifest therefore lists the same digest as the installed script, which is what lets
  // the file be left out of the update below.
  const fs::path second = MakeUpdate("second", "1.0.6", "hello two", "script of first");
  fs::remove(second / Script());  // unchanged in this update: taken over from the installed content
  std::string message;
  ASSERT_TRUE(Install(second, "1.0.5", &message)) << message;
  EXPECT_EQ(message, "content 1.0.6 installed");

  ASSERT_TRUE(fs::is_symlink(Link()));
  EXPECT_TRUE(AppConfig::VerifyAssets(Link().string())) << "the new content is whole";
  EXPECT_EQ(Md5OfFile(Link() / Greeting()), Md5OfFile(root_ / "second" / Greeting()));
  EXPECT_EQ(Md5OfFile(Link() / Script()), keptScript);
  EXPECT_NE(State().find("\"trial\": true"), std::string::npos) << State();
  // The old content is kept as the previous slot, nothing else.
  size_t slots = 0;
  // is_directory follows links, so a link to a slot would be counted as a slot without the second
  // test. The two that remain are the new content and the one it replaced.
  for (const auto& e : fs::directory_iterator(Content())) slots += e.is_directory() && !e.is_symlink();
  EXPECT_EQ(slots, 2u);

  // Reaching the launcher ends the trial; until then RecoverAtBoot counts each boot against the
  // new content.
  ContentInstaller::LauncherReached();
  EXPECT_NE(State().find("\"trial\": false"), std::string::npos) << State();
}

TEST_F(ContentInstallerTest, RefusesWhatIsNotExactlyTheSignedNewerContent) {
  const fs::path good = MakeUpdate("good", "1.0.7", "hello");
  struct Case {
    const char* what;
    // Changes a fresh copy of the good folder. The two script cases reach different checks:
    // "script" is 6 bytes where the manifest lists 14, so the size gives it away, while "script of
    // baad" keeps the 14 bytes of "script of good" and only the digest differs.
    std::function<void(const fs::path&)> spoil;
    // The version passed as already installed. In the first case 1.0.7 is offered over 1.0.10,
    // which must count as older because 7 is less than 10, although "1.0.7" sorts after "1.0.10"
    // as text.
    std::string installed;
    const char* message;
  } cases[] = {
      {"an older version", [](const fs::path&) {}, "1.0.10", "is older than the installed content's 1.0.10"},
      {"an unlisted file", [](const fs::path& f) { testkit::WriteFile(f / "extra.ab", "x"); }, "", "File:extra.ab is not listed"},
      {"a subfolder", [](const fs::path& f) { testkit::WriteFile(f / "sub" / Script(), "x"); }, "", "File:sub is a folder"},
      {"a link", [](const fs::path& f) { fs::create_symlink("/etc/hostname", f / "6c696e6b.ab"); }, "", "is a symbolic link"},
      {"a listed file cut short",
       [](const fs::path& f) { testkit::WriteFile(f / Script(), "script"); }, "", "bytes, the manifest lists"},
      {"a listed file changed",
       [](const fs::path& f) { testkit::WriteFile(f / Script(), "script of baad"); }, "", "md5 verify failed"},
      {"no manifest", [](const fs::path& f) { fs::remove(f / AppConfig::BundleFileName()); }, "", "is refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = root_ / "spoilt";
    // Every case starts from the good folder again, otherwise the damage of one would decide the
    // result of the next.
    fs::remove_all(folder);
    fs::copy(good, folder);
    c.spoil(folder);
    std::string message;
    EXPECT_FALSE(Install(folder, c.installed, &message));
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(Link() / Greeting())) << "nothing of it was committed";
    // A refusal may come before the content folder is made, and directory_iterator throws on a
    // missing path.
    if (fs::exists(Content())) {
      for (const auto& e : fs::directory_iterator(Content()))
        EXPECT_EQ(e.path().filename().string().find(".stage"), std::string::npos) << "no stage is left";
    }
  }
  // The refusals above must not stand in the way of a good install, and only a strictly older
  // version is turned down.
  std::string message;
  EXPECT_TRUE(Install(good, "1.0.7", &message)) << "the same version again is no downgrade: " << message;
}

TEST_F(ContentInstallerTest, ACommitCutShortIsFinishedAtBootAndStrayStagesGo) {
  // The launcher is reported as reached first, so the recovery below has a settled content to
  // restore and no trial to count.
  ASSERT_TRUE(Install(MakeUpdate("one", "1.0.8", "one"), ""));
  ContentInstaller::LauncherReached();
  // Read before the link is removed, as it is the only record in the test of which slot the link
  // has to name again.
  const fs::path target = fs::read_symlink(Link());
  // Killed after the state was written, before the link was replaced; a stage of a later install.
  fs::remove(Link());
  // The .stage suffix marks a copy that was never committed, so recovery deletes it whatever its
  // number.
  fs::create_directories(Content() / "c9.stage");
  ContentInstaller::RecoverAtBoot();
  ASSERT_TRUE(fs::is_symlink(Link()));
  EXPECT_EQ(fs::read_symlink(Link()), target);
  EXPECT_FALSE(fs::exists(Content() / "c9.stage"));
  EXPECT_TRUE(AppConfig::VerifyAssets(Link().string()));
}

TEST_F(ContentInstallerTest, ContentThatNeverReachesTheLauncherIsRolledBackWithAReport) {
  // The old content has to pass its trial before the new one arrives, so that it is a proven
  // content to fall back to. The new one is deliberately never reported as reached.
  ASSERT_TRUE(Install(MakeUpdate("old", "1.0.8", "old"), ""));
  ContentInstaller::LauncherReached();
  ASSERT_TRUE(Install(MakeUpdate("new", "1.0.9", "new"), "1.0.8"));
  const std::string fresh = Md5OfFile(Link() / Greeting());
  engine::LogCapture log;
  // Each call stands for one boot that dies before the launcher. With kTrialBoots at 3, calls one
  // to three keep the new content and the fourth, after the loop, rolls it back.
  for (int boot = 1; boot <= ContentInstaller::kTrialBoots; ++boot) {
    ContentInstaller::RecoverAtBoot();
    EXPECT_EQ(Md5OfFile(Link() / Greeting()), fresh) << "boot " << boot << " still tries the new content";
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "rolled back"), 0);
  ContentInstaller::RecoverAtBoot();
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "content 1.0.9 did not reach the launcher in 3 boots; rolled back to content 1.0.8"), 1);
  // The greeting is compared with the source folder of the old update, which shows that the files
  // changed back and not just the version in the report.
  EXPECT_EQ(Md5OfFile(Link() / Greeting()), Md5OfFile(root_ / "old" / Greeting()));
  EXPECT_TRUE(AppConfig::VerifyAssets(Link().string()));
  ContentInstaller::RecoverAtBoot();  // the old content is not on trial
  EXPECT_EQ(Md5OfFile(Link() / Greeting()), Md5OfFile(root_ / "old" / Greeting()));
}

}  // namespace
}  // namespace redoubt::testing
