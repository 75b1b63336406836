// A package and a data folder with real bundles made by the content tools at test time, an engine
// stepped frame by frame, and the dev settings (for the manifest key).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/AssetBundle.h"
#include "engine/Log.h"
#include "engine/SpriteAtlas.h"
#include "engine/Texture2D.h"
#include "resources/AppConfig.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/AtlasRelative.h"
#include "resources/ContentTools.h"
#include "resources/Loader.h"
#include "startup/HostSetup.h"
#include "startup/SingtonMng.h"
#include "tests/resources/HttpTestSupport.h"
#include "tests/testkit/TestKit.h"

namespace redoubt::testing {

namespace fs = std::filesystem;

inline std::string DevSigningKey() {
  return testkit::ReadFile(testkit::SourceDir() / "config/manifest-signing-key.DEVELOPMENT-ONLY.pem");
}

inline void WriteBytes(const fs::path& file, const engine::Bytes& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A small PNG of one colour.
inline engine::Bytes Picture(int width, int height, engine::Color32 colour) {
  engine::Texture2D texture(width, height);
  texture.Fill(colour);
  return texture.EncodeToPNG();
}

class ContentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::UseDevSettings();
    InstallHost();
    RegisterResourceClasses();
    auto& info = engine::Application::info();
    savedInfo_ = info;
    info.persistentDataPath = root_ / "data";
    info.streamingAssetsPath = root_ / "package/StreamingAssets";
    info.resourcesPath = root_ / "package/Resources";
    Engine();  // the manifest, the atlas table and the storage folders are this engine's
    fs::create_directories(packageFolder());
    fs::create_directories(updateFolder());
    AppConfig::channel.reset();
  }
  void TearDown() override {
    engine_.reset();  // destroys the services while the folders still exist
    AppConfig::channel.reset();
    engine::AssetBundle::UnloadAllAssetBundles(true);
    engine::Application::info() = savedInfo_;
  }

  fs::path packageFolder() const { return AssetBundlePathDefine::projectExportPath(); }
  fs::path updateFolder() const { return AssetBundlePathDefine::deCompressPath(); }
  fs::path sources() const { return root_ / "sources"; }

  // A source file under sources/.
  fs::path Source(const std::string& name, const std::string& content) {
    testkit::WriteFile(sources() / name, content);
    return sources() / name;
  }
  fs::path SourceBytes(const std::string& name, const engine::Bytes& content) {
    WriteBytes(sources() / name, content);
    return sources() / name;
  }

  // A bundle of text assets named by `assets` (each holding its own name), into `folder`.
  fs::path TextBundle(const std::string& bundle, const std::vector<std::string>& assets,
                      const std::vector<std::string>& depends = {}, fs::path folder = {}) {
    BundleSources s{bundle, {}, depends};
    for (const auto& a : assets) s.files.push_back(Source(bundle + "/" + a + ".txt", "text of " + a));
    std::string error;
    auto written = BuildBundle(s, folder.empty() ? packageFolder() : folder, &error);
    EXPECT_FALSE(written.empty()) << error;
    return written;
  }

  ManifestSources ManifestOf(const fs::path& bundles, const fs::path& scripts = {}) {
    ManifestSources m;
    m.bundleFolder = bundles;
    m.scriptFolder = scripts;
    m.version = "1.0.1";
    m.privateKeyPem = DevSigningKey();
    return m;
  }

  // Describes the package folder, writes its signed manifest there and installs it.
  void InstallManifest() {
    std::string error;
    auto written = BuildManifest(ManifestOf(packageFolder()), packageFolder(), &error);
    ASSERT_FALSE(written.empty()) << error;
    ASSERT_TRUE(AppConfig::Init());
  }

  testkit::TestEngine& Engine() {
    if (!engine_) engine_ = std::make_unique<testkit::TestEngine>();
    return *engine_;
  }

  testkit::TempDir root_;
  engine::ApplicationInfo savedInfo_;
  std::unique_ptr<testkit::TestEngine> engine_;
};

}  // namespace redoubt::testing
