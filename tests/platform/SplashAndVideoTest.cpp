// The start-up overlay with its splash, and scripts' in-scene video.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Texture2D.h"
#include "engine/VideoPlayer.h"
#include "platform/MediaPlayerLuaInterface.h"
#include "platform/TovrimaSDKUI.h"
#include "startup/HostSetup.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;

namespace {

// Fixture for the start-up overlay. SetUp points the resource path at an empty temporary folder,
// so a test decides what the overlay finds by writing files there before its first
// TovrimaSDKUI::instance(). The path and the screen size are process-wide, so both are saved first
// and put back afterwards.
class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHost();
    previousResources = engine::Application::info().resourcesPath;
    engine::Application::info().resourcesPath = resources.path();
    // Entries loaded under the former path could still answer a lookup, so the cache is emptied
    // whenever the path changes, here and in TearDown.
    engine::Resources::ClearCache();
    previousSize = {engine::Screen::width(), engine::Screen::height()};
    engine::Screen::SetSize(1080, 1920);
  }
  // Runs before the members are destroyed, so the old path is back while the temporary folder
  // still exists.
  void TearDown() override {
    engine::Application::info().resourcesPath = previousResources;
    engine::Resources::ClearCache();
    engine::Screen::SetSize(previousSize.first, previousSize.second);
  }
  void AddSplashPicture() {
    engine::Texture2D picture(4, 2);
    picture.Fill({200, 30, 30, 255});
    engine::Bytes png = picture.EncodeToPNG();
    testkit::WriteFile(resources / "static_splash_bg.png", std::string(png.begin(), png.end()));
  }
  // The upper right corner's offset from its anchor. With position (0, -30), size delta (0, -60)
  // and pivot (0.5, 0.5), y is -30 + -60 × 0.5 = -60, the value expected on the tallest screen
  // below.
  static engine::Vector2 OffsetMax(const engine::RectTransform& rect) {
    return rect.anchoredPosition() + engine::Vector2::Scale(rect.sizeDelta(), engine::Vector2(1, 1) - rect.pivot());
  }

  // Declared first, so the engine is constructed before the other members and destroyed after
  // them.
  testkit::TestEngine test;
  testkit::TempDir resources;
  engine::LogCapture log;
  std::filesystem::path previousResources;
  std::pair<int, int> previousSize;
};

TEST_F(SplashTest, WithoutThePictureTheSplashStaysHiddenAndTheOverlayInactive) {
  TovrimaSDKUI* ui = TovrimaSDKUI::instance();
  ASSERT_TRUE(ui->splash);
  ui->ShowSplash(true);
  EXPECT_FALSE(ui->splash->enabled());
  EXPECT_FALSE(ui->splash->isVisible());
  EXPECT_FALSE(ui->gameObject()->activeSelf());
  // The overlay is inactive by now, yet it must still be found rather than a second one built.
  EXPECT_EQ(TovrimaSDKUI::instance(), ui);
}

TEST_F(SplashTest, TheSplashShowsThePictureUntilItIsHidden) {
  AddSplashPicture();
  TovrimaSDKUI* ui = TovrimaSDKUI::instance();
  EXPECT_FALSE(ui->alertWindow->activeSelf()) << "the dialog starts hidden";
  ui->ShowSplash(true);
  ASSERT_TRUE(ui->splash->texture());
  // The width that AddSplashPicture writes, which shows that the texture came from the file.
  EXPECT_EQ(ui->splash->texture()->width(), 4);
  EXPECT_TRUE(ui->splash->isVisible());
  EXPECT_TRUE(ui->gameObject()->activeSelf());
  ui->ShowSplash(false);
  EXPECT_FALSE(ui->splash->isVisible());
  EXPECT_FALSE(ui->gameObject()->activeSelf());
}

TEST_F(SplashTest, OnlyScreensTallerThanTwoToOneMoveTheNotchRect) {
  // Height over width is 1.78, exactly 2 and 2.17: the middle case pins the boundary, where the
  // rect must not move yet.
  const std::tuple<int, int, float> cases[] = {{1080, 1920, 0}, {1080, 2160, 0}, {1080, 2340, -60}};
  for (const auto& [w, h, top] : cases) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    engine::Screen::SetSize(w, h);
    TovrimaSDKUI* ui = TovrimaSDKUI::instance();
    ASSERT_TRUE(ui->notchAdjust);
    EXPECT_EQ(OffsetMax(*ui->notchAdjust), engine::Vector2(0, top));
    engine::Object::DestroyImmediate(ui->gameObject());  // the next screen gets a new overlay
  }
}

TEST_F(SplashTest, TheOverlayComesFromTheBuiltInTemplateWhenTheBuildHasOne) {
  AddSplashPicture();
  // Each "ref" names an "id" in the tree: "bg" is the id of the RawImage component, while "notch"
  // and "alert" are ids of nodes.
  testkit::WriteFile(resources / "TovrimaSDKUI.prefab", R"({
    "format": "redoubt-template", "version": 1,
    "root": {"name": "SdkOverlay", "rect": true,
      "components": [{"class": "TovrimaSDKUI", "values": {
        "splash": {"ref": "bg"}, "notchAdjust": {"ref": "notch"}, "alertWindow": {"ref": "alert"}}}],
      "children": [
        {"name": "notch", "id": "notch", "rect": true,
         "children": [{"name": "bg", "rect": true, "components": [{"class": "RawImage", "id": "bg"}]}]},
        {"name": "alert", "id": "alert", "rect": true}]}})");
  TovrimaSDKUI* ui = TovrimaSDKUI::instance();
  EXPECT_EQ(ui->gameObject()->name(), "SdkOverlay");
  // The template does not mark this node inactive, so hiding the dialog is left to the overlay
  // itself.
  EXPECT_FALSE(ui->alertWindow->activeSelf());
  ui->ShowSplash(true);
  EXPECT_TRUE(ui->splash->isVisible());
  EXPECT_EQ(ui->splash->gameObject()->name(), "bg");
}

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* go = engine::GameObject::Create("Video");
    player = go->AddComponent<engine::VideoPlayer>();
    player->url = "intro.mp4";
    player->length = 0.1;
    media = go->AddComponent<MediaPlayerLuaInterface>();
    media->ctrl = player;
  }
  testkit::TestEngine test{0.02};
  engine::VideoPlayer* player = nullptr;
  MediaPlayerLuaInterface* media = nullptr;
};

TEST_F(VideoTest, PlayWaitsForTheVideoToBeReadyAndReportsTheEndOnce) {
  int finished = 0;
  ASSERT_FALSE(player->isPrepared());
  // The player is not prepared yet, so Play has to keep the request and the callback for a later
  // frame.
  media->Play([&] { ++finished; });
  EXPECT_FALSE(player->isPlaying());
  ASSERT_TRUE(test.StepUntil([&] { return player->isPlaying(); }, 5));
  EXPECT_EQ(finished, 0);
  ASSERT_TRUE(test.StepUntil([&] { return finished > 0; }, 20));
  EXPECT_FALSE(player->isPlaying());
  // More frames after the end would expose a callback that fires again.
  test.Step(10);
  EXPECT_EQ(finished, 1);
}

TEST_F(VideoTest, AReadyVideoPlaysAtOnceAndTheCallbackIsOptional) {
  ASSERT_TRUE(test.StepUntil([&] { return player->isPrepared(); }, 5));
  media->Play(nullptr);
  EXPECT_TRUE(player->isPlaying());
  // Running on to the end matters, as that is where a missing callback would be called.
  ASSERT_TRUE(test.StepUntil([&] { return !player->isPlaying(); }, 20));
}

TEST_F(VideoTest, PlayWithoutAPlayerIsAnError) {
  media->ctrl = nullptr;
  EXPECT_THROW(media->Play([] {}), std::logic_error);
}

}  // namespace
