// The build manifest: comparison, invariants, "ver.txt", the signed manifest bundle made by the
// content tools, and VerifyAssets on real folders.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

#include "engine/Settings.h"

#include "engine/AssetBundleFormat.h"
#include "engine/SerializedAsset.h"
#include "resources/ABDependManager.h"
#include "resources/ManifestSignature.h"
#include "resources/QuobeALG.h"
#include "startup/HostClasses.h"
#include "tests/resources/ContentFixture.h"

namespace redoubt::testing {
namespace {

using engine::LogLevel;

// A manifest with the bundles and scripts given as (name, change digest, file digest, size).
struct Listed {
  // The change digest is what Compare looks at, while the file digest is what VerifyAssets checks.
  // For scripts, Make ignores `md5ForCheck`, so the cases leave it empty.
  std::string name, md5, md5ForCheck;
  int32_t size;
};
// Fills the parallel arrays in step, so that index i means the same file in each of them. Every
// bundle gets itself as its only dependency, for example {0} for the first and {1} for the second;
// tests that need more overwrite `info`.
std::shared_ptr<AppConfig> Make(const std::vector<Listed>& bundles, const std::vector<Listed>& scripts = {}) {
  auto made = std::make_shared<AppConfig>();
  AppConfig& m = *made;
  for (size_t i = 0; i < bundles.size(); ++i) {
    m.depends.abs.push_back(bundles[i].name);
    m.depends.md5.push_back(bundles[i].md5);
    m.depends.md5ForCheck.push_back(bundles[i].md5ForCheck);
    m.depends.sizes.push_back(bundles[i].size);
    m.depends.info.push_back({{static_cast<int32_t>(i)}});
  }
  for (const auto& s : scripts) {
    m.depends.luas.push_back(s.name);
    m.depends.luaMd5s.push_back(s.md5);
    m.depends.luaSizes.push_back(s.size);
  }
  return made;
}

TEST(ManifestCompareTest, ListsChangedAndNewFilesThenTheManifestItself) {
  // The side that is already installed. Each case below is the other manifest, and the expected
  // list holds what has to be fetched to get from this one to that one.
  const auto installed = Make({{"a.ab", "1", "f1", 10}, {"b.ab", "2", "f2", 20}}, {{"s.bytes", "9", "", 5}});
  const std::string manifestFile = QuobeALG::EncodeHexString("appconfig") + ".ab";
  struct Case {
    const char* what;
    std::shared_ptr<AppConfig> other;
    std::vector<std::string> files;
    std::vector<int32_t> sizes;
  } cases[] = {
      {"identical", installed, {manifestFile}, {10000}},
      {"change digest differs, file digest same",
       Make({{"a.ab", "1", "f1", 10}, {"b.ab", "2b", "f2", 21}}, {{"s.bytes", "9", "", 5}}),
       {"b.ab", manifestFile}, {21, 10000}},
      {"file digest differs, change digest same",
       Make({{"a.ab", "1", "other", 10}, {"b.ab", "2", "f2", 20}}, {{"s.bytes", "9", "", 5}}), {manifestFile}, {10000}},
      {"new bundle and new script",
       Make({{"c.ab", "3", "f3", 30}, {"a.ab", "1", "f1", 10}}, {{"s.bytes", "9", "", 5}, {"t.bytes", "7", "", 7}}),
       {"c.ab", "t.bytes", manifestFile}, {30, 7, 10000}},
      {"changed script, bundle gone", Make({{"a.ab", "1", "f1", 10}}, {{"s.bytes", "8", "", 6}}),
       {"s.bytes", manifestFile}, {6, 10000}},
  };
  for (const auto& c : cases) {
    // Names and sizes come from the other manifest: b.ab counts 21, not the installed 20. A bundle
    // that is gone there is not listed. The manifest file closes the list with a flat 10000, even
    // when nothing else changed.
    const AppConfigCompareResult r = installed->Compare(*c.other);
    EXPECT_EQ(r.files, c.files) << c.what;
    EXPECT_EQ(r.sizes, c.sizes) << c.what;
    // Summed from the expected sizes, so the total must include the entry for the manifest too: 30
    // + 7 + 10000 = 10037 for the case with a new bundle and a new script.
    int64_t total = 0;
    for (int32_t s : c.sizes) total += s;
    EXPECT_EQ(r.total, total) << c.what;
  }
}

TEST(ManifestCompareTest, TotalIsSixtyFourBit) {
  const auto installed = Make({});
  // Two sizes of 2147483647 plus 10000 make 4294977294, which does not fit in 32 bits. The empty
  // installed manifest makes both bundles count as new.
  const auto other = Make({{"a.ab", "1", "", INT32_MAX}, {"b.ab", "1", "", INT32_MAX}});
  EXPECT_EQ(installed->Compare(*other).total, int64_t{INT32_MAX} * 2 + 10000);
}

TEST(ManifestDocumentTest, BrokenInvariantsAreRefusedWithTheReason) {
  RegisterResourceClasses();
  // Wraps a `depends` object in an otherwise valid document, so that the dependency table is the
  // only thing that can be refused.
  auto doc = [](const std::string& depends) {
    return R"({"class":"AppConfig","values":{"version":"1.0.0","depends":)" + depends + "}}";
  };
  struct Case {
    std::string depends;
    std::string fragment;
  } cases[] = {
      {R"({"abs":["a.ab"],"md5":["x"],"md5ForCheck":["y"],"sizes":[1],"info":[{"depend":[1]}]})",
       "name index 1, outside the 1 bundles"},
      {R"({"abs":["a.ab"],"md5":["x"],"md5ForCheck":["y"],"sizes":[1],"info":[{"depend":[-1]}]})", "index -1"},
      {R"({"abs":["a.ab","b.ab"],"md5":["x"],"md5ForCheck":["y","z"],"sizes":[1,2],"info":[{},{}]})",
       "\"md5\" has 1 entries, expected 2"},
      {R"({"abs":["a.ab"],"md5":["x"],"md5ForCheck":["y"],"sizes":[1],"info":[]})", "\"info\" has 0 entries"},
      {R"({"luas":["s.bytes"],"luaMd5s":[],"luaSizes":[1]})", "\"luaMd5s\" has 0 entries"},
      {R"({"abs":["a.ab","a.ab"],"md5":["x","x"],"md5ForCheck":["y","y"],"sizes":[1,1],"info":[{},{}]})",
       "lists \"a.ab\" twice"},
  };
  for (const auto& c : cases) {
    std::string error;
    // A refused document gives null and a reason in `error`. The string is new for each case, so a
    // reason left by the case before cannot match.
    EXPECT_EQ(engine::SerializedAsset::FromJson(doc(c.depends), "appconfig", {}, &error), nullptr) << c.depends;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
  std::string error;
  // The counterpart that must load: two entries in each array, distinct names, and indexes 0 and
  // 1, both inside the 2 bundles. Without it, a check that refused everything would pass the loop
  // above.
  auto ok = engine::SerializedAsset::FromJson(
      doc(R"({"abs":["a.ab","b.ab"],"md5":["x","y"],"md5ForCheck":["x","y"],"sizes":[1,2],)"
          R"("info":[{"depend":[0,1]},{"depend":[1]}]})"),
      "appconfig", {}, &error);
  ASSERT_NE(ok, nullptr) << error;
}

class ChannelTest : public ContentFixture {
 protected:
  // Asked for on each call, since the path depends on the streaming assets folder in force at that
  // moment.
  fs::path verTxt() const { return fs::path(engine::Application::streamingAssetsPath()) / "ver.txt"; }
};

TEST_F(ChannelTest, AnswersFromVerTxt) {
  struct Case {
    const char* content;  // null: no file
    std::optional<std::string> channel;
  } cases[] = {
      {R"({"channel":"googleplay","logdata_url":["http://127.0.0.1/"]})", "googleplay"},
      {R"({"logdata_url":[]})", "default"},
      {"[1, 2]", "default"},
      {"not json", "default"},
      {nullptr, "default"},
      {R"({"channel":7})", std::nullopt},
  };
  for (const auto& c : cases) {
    // The answer is kept in a static, so without this reset each case would get the answer of the
    // one before.
    AppConfig::channel.reset();
    // Clears the file of the previous case, which the null case relies on. Removing a file that is
    // not there is no error.
    fs::remove(verTxt());
    if (c.content) testkit::WriteFile(verTxt(), c.content);
    // A missing key, a document that is not an object, unreadable text and a missing file all give
    // "default". A key that is present but not text gives no value at all.
    EXPECT_EQ(AppConfig::GetChannel(), c.channel) << (c.content ? c.content : "(no file)");
  }
}

TEST_F(ChannelTest, ATextAnswerIsReadOnceANonTextOneAgain) {
  // No channel in the file, so the answer is the fallback. It is kept like a value that was read,
  // as the second call shows.
  testkit::WriteFile(verTxt(), R"({"logdata_url":[]})");
  EXPECT_EQ(AppConfig::GetChannel(), "default");
  testkit::WriteFile(verTxt(), R"({"channel":"other"})");
  EXPECT_EQ(AppConfig::GetChannel(), "default");  // not read again in this process

  AppConfig::channel.reset();
  testkit::WriteFile(verTxt(), R"({"channel":null})");
  // Having no value is the same state as not having been read, so the next call reads the file
  // again. That is why "other" is found below without a reset.
  EXPECT_EQ(AppConfig::GetChannel(), std::nullopt);
  testkit::WriteFile(verTxt(), R"({"channel":"other"})");
  EXPECT_EQ(AppConfig::GetChannel(), "other");
}

// Real bundles and scripts, described and signed by the content tools.
class ManifestToolTest : public ContentFixture {
 protected:
  // Lays out an update folder with bundles in "ab" and scripts in "lua". The bundles form a chain,
  // login to base to common, so login reaches common only through base. One script sits in a
  // subfolder, to show that the folder is searched in depth. The manifest is left out, because
  // some tests need the folder without it.
  void SetUp() override {
    ContentFixture::SetUp();
    update_ = root_ / "update";
    TextBundle("common", {"c1"}, {}, update_ / "ab");
    TextBundle("ui/base.ab", {"b1"}, {"common"}, update_ / "ab");
    TextBundle("login", {"l1", "l2"}, {"base.ab"}, update_ / "ab");
    testkit::WriteFile(update_ / "lua/sub/" / (QuobeALG::EncodeHexString("ui.login") + ".bytes"), "script one");
    testkit::WriteFile(update_ / "lua" / (QuobeALG::EncodeHexString("main") + ".bytes"), "script two");
  }
  // Takes the files from the folder and adds fixed values for the lists that no file supplies.
  // Names such as "login" are given plain, while the manifest is asked with encoded file names.
  ManifestSources Sources() {
    ManifestSources s = ManifestOf(update_ / "ab", update_ / "lua");
    s.version = "1.3.207";
    s.remotes = {"login"};
    s.allMediators = {"LoginMediator"};
    s.allLuaConfig = {"cfg_item"};
    s.allSpines = {"hero"};
    return s;
  }
  // Writes the manifest into the bundle folder and returns its path, which is empty on failure. It
  // can be called again: an earlier manifest in that folder does not get into the new one.
  fs::path Build() {
    std::string error;
    auto written = BuildManifest(Sources(), update_ / "ab", &error);
    EXPECT_FALSE(written.empty()) << error;
    return written;
  }
  fs::path update_;
};

TEST_F(ManifestToolTest, DescribesBundlesScriptsDependenciesAndLists) {
  const fs::path file = Build();
  EXPECT_EQ(file.filename(), "617070636f6e666967.ab");
  std::string error;
  auto m = Loader::BlockLoadSignedManifest(file.string(), &error);
  ASSERT_NE(m, nullptr) << error;
  const std::string common = QuobeALG::EncodeHexString("common") + ".ab";
  const std::string base = QuobeALG::EncodeHexString("base") + ".ab";
  const std::string login = QuobeALG::EncodeHexString("login") + ".ab";
  const auto& d = m->depends;
  // The order is that of the encoded file names, not the order of building, which was common,
  // base, login. The indexes checked below depend on it.
  ASSERT_EQ(d.abs, (std::vector<std::string>{base, common, login}));  // by file name
  EXPECT_EQ(d.info[0].depend, (std::vector<int32_t>{0, 1}));           // base: itself, common
  EXPECT_EQ(d.info[1].depend, (std::vector<int32_t>{1}));
  EXPECT_EQ(d.info[2].depend, (std::vector<int32_t>{0, 1, 2}));        // login: through base to common
  for (size_t i = 0; i < d.abs.size(); ++i) {
    const fs::path f = update_ / "ab" / d.abs[i];
    EXPECT_EQ(d.md5ForCheck[i], Md5OfFile(f));
    EXPECT_EQ(d.sizes[i], static_cast<int32_t>(fs::file_size(f)));
    // Equal digests would mean that the change digest was taken from the file, and Compare would
    // then report a bundle whose contents had not changed.
    EXPECT_NE(d.md5[i], d.md5ForCheck[i]);  // the change digest is of the contents, not the file
  }
  ASSERT_EQ(d.luas.size(), 2u);
  // Scripts are sorted by file name whatever their folder, so the one directly in "lua" comes
  // before the one in "lua/sub".
  EXPECT_EQ(d.luas[0], QuobeALG::EncodeHexString("main") + ".bytes");
  EXPECT_EQ(d.luaSizes[0], 10);
  // The manifest lists the bare file name, so the test has to supply the subfolder itself. Script
  // names must therefore be unique across the whole "lua" tree.
  EXPECT_EQ(d.luaMd5s[1], Md5OfFile(update_ / "lua/sub" / d.luas[1]));
  EXPECT_EQ(m->version, "1.3.207");
  EXPECT_EQ(m->allMediators, std::vector<std::string>{"LoginMediator"});
  EXPECT_EQ(m->allLuaConfig, std::vector<std::string>{"cfg_item"});
  EXPECT_EQ(m->allSpines, std::vector<std::string>{"hero"});
  // `remotes` was given as "login", yet the question is put with the encoded file name, so the
  // tool has to translate names when it builds the manifest.
  EXPECT_TRUE(m->isRemote(login));
  EXPECT_FALSE(m->isRemote(common));
}

TEST_F(ManifestToolTest, TheSameSourcesGiveTheSameBytes) {
  // Both files are read into memory before the rebuild, which overwrites them in place.
  const std::string first = testkit::ReadFile(Build());
  const std::string bundle = testkit::ReadFile(update_ / "ab" / (QuobeALG::EncodeHexString("login") + ".ab"));
  TextBundle("login", {"l2", "l1"}, {"base.ab"}, update_ / "ab");  // files given in another order
  EXPECT_EQ(testkit::ReadFile(update_ / "ab" / (QuobeALG::EncodeHexString("login") + ".ab")), bundle);
  EXPECT_EQ(testkit::ReadFile(Build()), first);
}

TEST_F(ManifestToolTest, ADependencyOutsideTheFolderIsAnError) {
  // Writing a bundle does not look up its dependencies, so this succeeds. The unknown name is
  // found only when the manifest is built and needs an index for it.
  TextBundle("lonely", {"x"}, {"nowhere"}, update_ / "ab");
  std::string error;
  EXPECT_TRUE(BuildManifest(Sources(), update_ / "ab", &error).empty());
  EXPECT_NE(error.find("which is not in the folder"), std::string::npos) << error;
}

TEST_F(ManifestToolTest, VerifiesAnIntactSignedFolder) {
  Build();
  // Created after Build, so that only messages from VerifyAssets count. An intact folder must pass
  // without any message.
  engine::LogCapture log;
  EXPECT_TRUE(AppConfig::VerifyAssets(update_.string()));
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ManifestToolTest, AnyFileTheManifestDoesNotListFailsTheFolder) {
  Build();
  const std::string main = QuobeALG::EncodeHexString("main") + ".bytes";
  std::string upper = main;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Outside the update folder, so the link below points at bytes equal to those of a listed
  // script. Name and content both match, and only its being a link sets it apart.
  testkit::TempDir elsewhere;
  testkit::WriteFile(elsewhere / main, "script two");
  struct Case {
    const char* what;
    fs::path file;  // made, checked, then removed
    bool link;
  } cases[] = {
      {"an extra bundle", update_ / "ab" / "6578747261.ab", false},
      {"a script named like a case variant", update_ / "lua" / upper, false},
      {"a listed name in a subfolder of its own", update_ / "lua/sub/deeper/notes.txt", false},
      {"a file of another kind", update_ / "update.json", false},
      {"a link to a file of the same content", update_ / "ab/extra" / main, true},
  };
  for (const auto& c : cases) {
    if (c.link) {
      // The link sits in a folder that does not exist yet, and create_symlink does not make parent
      // folders.
      fs::create_directories(c.file.parent_path());
      fs::create_symlink(elsewhere / main, c.file);
    } else {
      testkit::WriteFile(c.file, "script two");
    }
    // A new capture for each case, so messages of earlier cases can neither satisfy nor spoil the
    // counts.
    engine::LogCapture log;
    EXPECT_FALSE(AppConfig::VerifyAssets(update_.string())) << c.what;
    // The stray file is reported by its path relative to the update folder, with forward slashes
    // on every platform.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "File:" + c.file.lexically_relative(update_).generic_string())) << c.what;
    EXPECT_EQ(log.Count(LogLevel::Error, "md5 verify failed"), 0) << c.what << ": refused before hashing";
    fs::remove(c.file);
    // Passing again once the file is gone proves that this file caused the failure, and gives the
    // next case an intact folder. Empty subfolders left behind do no harm.
    EXPECT_TRUE(AppConfig::VerifyAssets(update_.string())) << c.what;
  }
}

TEST_F(ManifestToolTest, AChangedFileFailsWithItsDigests) {
  Build();
  const std::string script = QuobeALG::EncodeHexString("main") + ".bytes";
  // Same length as "script two", so the size of 10 still matches and only the digest can tell the
  // difference.
  testkit::WriteFile(update_ / "lua" / script, "script TWO");
  engine::LogCapture log;
  EXPECT_FALSE(AppConfig::VerifyAssets(update_.string()));
  // The digest found comes first and the one needed second. Here the file is named by its bare
  // name, without "lua/".
  EXPECT_TRUE(log.Contains(LogLevel::Error, "File:" + script + " md5 verify failed, the md5 is " +
                                                Md5OfFile(update_ / "lua" / script) + ",and needed md5 is "));
}

TEST_F(ManifestToolTest, AFlippedBitInABundleFails) {
  Build();
  const fs::path bundle = update_ / "ab" / (QuobeALG::EncodeHexString("common") + ".ab");
  std::string bytes = testkit::ReadFile(bundle);
  // Changes a single bit in the middle byte and leaves the size as it was.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
  testkit::WriteFile(bundle, bytes);
  engine::LogCapture log;
  EXPECT_FALSE(AppConfig::VerifyAssets(update_.string()));
  // Exactly one message, so the undamaged bundles and scripts are not reported along with it.
  EXPECT_EQ(log.Count(LogLevel::Error, "md5 verify failed"), 1);
}

TEST_F(ManifestToolTest, FoldersWithoutExactlyOneManifestFailWithoutHashing) {
  // Spans all the calls below, so the final count of zero covers the missing folder, the folder
  // without a manifest and the one with two.
  engine::LogCapture log;
  EXPECT_FALSE(AppConfig::VerifyAssets((root_ / "missing").string()));
  EXPECT_FALSE(AppConfig::VerifyAssets(update_.string()));  // no manifest yet
  const fs::path first = Build();
  fs::create_directories(update_ / "second");
  // The copy is itself a valid signed manifest, but in another subfolder. Manifests are looked for
  // in the whole tree, and a second one is refused rather than one of the two being picked.
  fs::copy_file(first, update_ / "second" / first.filename());
  // Would fail its digest if anything were hashed.
  testkit::WriteFile(update_ / "lua" / (QuobeALG::EncodeHexString("main") + ".bytes"), "changed");
  EXPECT_FALSE(AppConfig::VerifyAssets(update_.string()));
  EXPECT_EQ(log.Count(LogLevel::Error, "md5 verify failed"), 0);
}

// A manifest bundle made by hand: the same manifest, with the given signature asset (or none).
void WriteManifestBundle(const fs::path& file, const AppConfig& manifest, const std::optional<std::string>& signature) {
  engine::BundleWriter writer("appconfig");
  writer.Add("appconfig", engine::AssetKind::Serialized, engine::ToBytes(engine::SerializedAsset::ToJson(manifest)));
  // Without a value the bundle holds no signature asset at all, which is a different case from a
  // signature of the wrong shape.
  if (signature) writer.Add(ManifestSignature::AssetName(), engine::AssetKind::Text, engine::ToBytes(*signature));
  std::string error;
  // ASSERT in a helper returns only from the helper. The calling test goes on, with the failure
  // recorded.
  ASSERT_TRUE(writer.WriteFile(file, &error)) << error;
}

TEST_F(ManifestToolTest, UnsignedForeignSignedOrAlteredManifestsFailBeforeHashing) {
  const fs::path file = Build();
  std::string error;
  // Loaded while the genuine file is still in place, because the cases below overwrite it. The
  // manifest is used afterwards for its payload and as the contents of three of the four bundles.
  auto manifest = Loader::BlockLoadSignedManifest(file.string(), &error);
  ASSERT_NE(manifest, nullptr) << error;
  // Would fail its digest if anything were hashed.
  testkit::WriteFile(update_ / "lua" / (QuobeALG::EncodeHexString("main") + ".bytes"), "changed");

  // Needs the openssl program on the path. The new key has the right type, so its signature has
  // the right form and can fail only on the match with the configured public key.
  ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + (root_ / "other.pem").string()).c_str()), 0);
  const std::string foreign = ManifestSignature::Sign(ManifestSignature::Payload(*manifest),
                                                      testkit::ReadFile(root_ / "other.pem"));
  const std::string genuine = ManifestSignature::Sign(ManifestSignature::Payload(*manifest), DevSigningKey());
  AppConfig altered;
  altered.version = manifest->version;
  altered.depends = manifest->depends;
  // With this digest the changed script would pass hashing, so nothing but the signature is left
  // to expose the change. Entry 0 is the script rewritten above, as scripts are sorted by name.
  altered.depends.luaMd5s[0] = Md5OfFile(update_ / "lua" / altered.depends.luas[0]);  // matches the change

  struct Case {
    const char* what;
    const AppConfig* manifest;
    std::optional<std::string> signature;
    const char* fragment;
  } cases[] = {
      {"unsigned", manifest.get(), std::nullopt, "the manifest is not signed"},
      {"another key", manifest.get(), foreign, "does not match its contents and key"},
      {"altered after signing", &altered, genuine, "does not match its contents and key"},
      {"not a signature", manifest.get(), std::string("AAAA"), "not the Base64 of 64 bytes"},
  };
  for (const auto& c : cases) {
    // Replaces the manifest under the same path, so the folder still holds exactly one and the
    // check gets as far as the signature. "AAAA" is well-formed Base64 but holds only 3 bytes, not
    // 64.
    WriteManifestBundle(file, *c.manifest, c.signature);
    engine::LogCapture log;
    EXPECT_FALSE(AppConfig::VerifyAssets(update_.string())) << c.what;
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.fragment)) << c.what;
    // Zero although a script really differs: no digest is compared until the manifest that
    // supplies it has been accepted.
    EXPECT_EQ(log.Count(LogLevel::Error, "md5 verify failed"), 0) << c.what;
  }
}

TEST(DependencyTableTest, ListsEachBundlesFullDependenciesAndReportsUnknownNames) {
  // Each bundle starts with itself as its only dependency. The next two lines replace the lists of
  // a.ab and c.ab.
  auto m = Make({{"a.ab", "", "", 1}, {"b.ab", "", "", 1}, {"c.ab", "", "", 1}});
  m->depends.info[0].depend = {0, 2};
  m->depends.info[2].depend = {2, 1, 7};  // an index outside is skipped
  ABDependManager table(m->depends);
  // The table turns indexes into names in the order given and follows no chains: c.ab needs b.ab,
  // yet a.ab gets only what its own list {0, 2} holds. The full set has to be worked out when the
  // manifest is built.
  EXPECT_EQ(*table.GetDepends("a.ab"), (std::vector<std::string>{"a.ab", "c.ab"}));
  EXPECT_EQ(*table.GetDepends("c.ab"), (std::vector<std::string>{"c.ab", "b.ab"}));
  EXPECT_TRUE(table.Contains("b.ab"));
  engine::LogCapture log;
  const std::string unknown = QuobeALG::EncodeHexString("ui") + ".ab";
  // An unknown bundle gives null, not an empty list, so callers must test the pointer. The log
  // shows the decoded name next to the file name.
  EXPECT_EQ(table.GetDepends(unknown), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, unknown + " not found in the ab filelist,the asset name is ui"));
}

TEST(ManifestSignatureTest, KeysAndSignaturesOfTheWrongShapeAreRefused) {
  // Comes before the settings are read below, as this test has no fixture to do it.
  testkit::UseDevSettings();
  const std::string key = DevSigningKey();
  const engine::Bytes payload = engine::ToBytes("payload");
  const std::string signature = ManifestSignature::Sign(payload, key);
  const std::string publicKey = ManifestSignature::PublicKeyOf(key);
  // The development key and the public key in the settings must form a pair. If one is replaced
  // without the other, whatever the tools sign is refused by the host.
  EXPECT_EQ(publicKey, engine::Settings::Current().Text("manifest_public_key"));
  std::string error;
  EXPECT_TRUE(ManifestSignature::Verify(payload, signature, publicKey, &error)) << error;
  // Ed25519 uses no random number when signing. Manifest bundles that are byte-identical from
  // build to build depend on this.
  EXPECT_EQ(ManifestSignature::Sign(payload, key), signature);  // deterministic
  // One letter of the payload differs, while signature and key are the right ones.
  EXPECT_FALSE(ManifestSignature::Verify(engine::ToBytes("payloaD"), signature, publicKey, &error));
  EXPECT_FALSE(ManifestSignature::Verify(payload, signature, "c2hvcnQ=", &error));
  // The signature is valid here, so the message has to name the public key as the part that is
  // wrong.
  EXPECT_NE(error.find("public key"), std::string::npos);
  EXPECT_FALSE(ManifestSignature::Verify(payload, "%%%", publicKey, &error));
  // Sign reports a bad key by throwing, whereas Verify returns false and fills `error`.
  EXPECT_THROW(ManifestSignature::Sign(payload, "not a key"), std::runtime_error);
}

// The installed manifest: the update folder's copy first, then the package's.
class ManifestInitTest : public ContentFixture {};

TEST_F(ManifestInitTest, ReadsTheUpdateFolderFirstThenThePackage) {
  TextBundle("common", {"c1"});
  ManifestSources package = ManifestOf(packageFolder());
  package.version = "1.3.200";
  std::string error;
  ASSERT_FALSE(BuildManifest(package, packageFolder(), &error).empty()) << error;
  // Only the package has a manifest at this point, so this Init shows the fallback.
  ASSERT_TRUE(AppConfig::Init());
  EXPECT_EQ(AppConfig::instance()->version, "1.3.200");

  // A copy of the package's sources, so the two manifests differ only in version and remotes, and
  // the checks below can tell which one was read.
  ManifestSources update = package;
  update.version = "1.3.207";
  update.remotes = {"far"};
  ASSERT_FALSE(BuildManifest(update, updateFolder(), &error).empty()) << error;
  // A second Init in the same process replaces the instance, and the package's manifest, still in
  // place, must not win.
  ASSERT_TRUE(AppConfig::Init());
  EXPECT_EQ(AppConfig::instance()->version, "1.3.207");
  EXPECT_TRUE(AppConfig::instance()->isRemote(QuobeALG::EncodeHexString("far") + ".ab"));
  // The bundle was closed again.
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(ManifestInitTest, AMissingOrDamagedManifestIsReported) {
  engine::LogCapture log;
  // Neither folder has a manifest yet. Init reports this by its result and a log message, not by
  // an exception.
  EXPECT_FALSE(AppConfig::Init());
  EXPECT_EQ(AppConfig::instance(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Can not read app config, app can not run any more!"));
  // Opens like a bundle file but breaks off, so the failure comes from reading it and not from a
  // missing file.
  testkit::WriteFile(packageFolder() / AppConfig::BundleFileName(), "RDBUNDLE but truncated");
  // Without this, the message from the first Init would satisfy the last check.
  log.Clear();
  EXPECT_FALSE(AppConfig::Init());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Can not read app config"));
}

TEST_F(ManifestInitTest, AManifestBreakingItsInvariantsIsRefusedEverywhere) {
  // Valid JSON of the right class, but index 3 lies outside the single bundle listed.
  const std::string broken =
      R"({"class":"AppConfig","values":{"version":"1.0.0","depends":{"abs":["a.ab"],"md5":["x"],)"
      R"("md5ForCheck":["y"],"sizes":[1],"info":[{"depend":[0,3]}]}}})";
  // Written directly with BundleWriter, so the broken table goes into the bundle as it stands.
  engine::BundleWriter writer("appconfig");
  writer.Add("appconfig", engine::AssetKind::Serialized, engine::ToBytes(broken));
  // A signature asset is present but is not a real signature. VerifyAssets still has to report the
  // bad index, so the table is checked before the signature.
  writer.Add(ManifestSignature::AssetName(), engine::AssetKind::Text, engine::ToBytes("unused"));
  std::string error;
  ASSERT_TRUE(writer.WriteFile(packageFolder() / AppConfig::BundleFileName(), &error)) << error;
  engine::LogCapture log;
  EXPECT_FALSE(AppConfig::Init());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Can not read app config, app can not run any more!"));
  EXPECT_FALSE(AppConfig::VerifyAssets(packageFolder().string()));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "outside the 1 bundles"));
}

TEST_F(ManifestInitTest, AtlasTableKeepsTheFirstAtlasOfASprite) {
  // The two arrays are parallel: "a" maps to "one", "b" to "two", and the second "a" to "three".
  // The first pairing stays, and the repeat is logged once.
  Source("atlas_relative/atlas_relative.asset",
         R"({"class":"AtlasRelative","values":{"sprites":["a","b","a"],"atlasName":["one","two","three"]}})");
  std::string error;
  ASSERT_FALSE(BuildBundle({"atlas_relative", {sources() / "atlas_relative/atlas_relative.asset"}, {}}, packageFolder(),
                           &error)
                   .empty())
      << error;
  engine::LogCapture log;
  AtlasRelative::Init();
  ASSERT_NE(AtlasRelative::instance(), nullptr);
  EXPECT_EQ(AtlasRelative::GetAtlasName("a"), "one");
  EXPECT_EQ(AtlasRelative::GetAtlasName("b"), "two");
  // An unknown sprite gives no value instead of an empty name.
  EXPECT_EQ(AtlasRelative::GetAtlasName("c"), std::nullopt);
  EXPECT_EQ(log.Count(LogLevel::Error, "a contains"), 1);

  fs::remove(packageFolder() / (QuobeALG::EncodeHexString("atlas_relative") + ".ab"));
  // A failed Init must drop the old table. Otherwise "a" would still give "one" from the file that
  // has just been removed.
  AtlasRelative::Init();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Can not read atlas_relative, app can not run any more!"));
  EXPECT_EQ(AtlasRelative::GetAtlasName("a"), std::nullopt);
}

}  // namespace
}  // namespace redoubt::testing

namespace redoubt::testing {
namespace {

class BundleToolTest : public ContentFixture {};

// Documents are checked against the declarations when the bundle is written, not when a player loads it.
TEST_F(BundleToolTest, TemplatesAndAssetsThatDoNotCheckAreRefusedWhenWritten) {
  // Puts the class declarations in place first, since the documents below are checked against
  // them.
  InstallClassLists();
  struct Case {
    const char* file;
    const char* json;
    const char* fragment;  // empty: accepted
  };
  // One valid template, then an unknown class, a text value for `notchWidth` and an undeclared
  // member of an asset. The valid one shows that the check does not refuse everything.
  const Case cases[] = {
      {"ok/label.prefab",
       R"({"format":"redoubt-template","version":1,"root":{"name":"L","components":[{"class":"TText","values":{}}]}})", ""},
      {"unknown/panel.prefab",
       R"({"format":"redoubt-template","version":1,"root":{"name":"P","components":[{"class":"NoSuchWidget"}]}})",
       "unknown class 'NoSuchWidget'"},
      {"value/notch.prefab",
       R"({"format":"redoubt-template","version":1,"root":{"name":"N","components":[{"class":"NotchAdjust","values":{"notchWidth":"wide"}}]}})",
       "notchWidth"},
      {"asset/atlas.asset", R"({"class":"Atlas","values":{"nothing":1}})", "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    // The file name serves as the bundle name too, so each case writes its own bundle and none can
    // pass on the output of another.
    const auto written = BuildBundle({c.file, {Source(c.file, c.json)}, {}}, root_ / "out", &error);
    // True when the text is not empty, as the first character is then not the terminating zero.
    if (*c.fragment) {
      EXPECT_TRUE(written.empty());
      EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
      // The message must name the source file as well as the problem, because a bundle can be
      // built from many files.
      EXPECT_NE(error.find(c.file), std::string::npos) << error;
    } else {
      EXPECT_FALSE(written.empty()) << error;
    }
  }
}

}  // namespace
}  // namespace redoubt::testing
