// Screenshots of a camera and QR pictures, rendered headless and read back by a real QR decoder.
#include <gtest/gtest.h>

#include <filesystem>

#include "bind/LuaServer.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/CameraShot.h"
#include "platform/QrEncoder.h"
#include "platform/ZXingQRCodeTool.h"
#include "platform/PlatformClasses.h"
#include "startup/HostSetup.h"
#include "tests/render/kit/RenderTestKit.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using engine::Color32;
using engine::Texture2D;
using rendertest::DecodeQr;
using rendertest::DecodeQrFile;

namespace {

// Makes QR pictures and camera captures and reads them back, so a test can compare the decoded
// text with the text that went in. Where placement matters, the pixels are also compared with the
// matrix that EncodeQr gives for the same text and size. The camera tests draw one such code
// through the headless renderer, ask a CameraShot for a picture, and step frames until its
// callback has run. Screen size and data folder are shared settings, which the camera fixture sets
// first and resets at the end.
const std::string kUrl = "https://play.example.com/invite?code=7Q2F9K&from=redoubt&lang=zh-CN&channel=share-card-01";
// 420 bytes need far more modules than "hello", yet the code must still be readable at 200 pixels.
const std::string kLong(420, 'x');

// Red alone decides, which is enough for black and white modules. The blue background used further
// down has red 30 and counts as dark too, so checks on it compare the whole colour.
bool Dark(Color32 c) { return c.r < 128; }

TEST(ZXingQRCodeToolTest, TheSquareCodeIs200PixelsUprightAndDecodes) {
  // The third text has 8 characters but 20 bytes in UTF-8, so it shows that bytes outside ASCII
  // survive the round trip.
  for (const std::string& text : {std::string("hello"), kUrl, std::string("二维码 — 分享"), kLong}) {
    auto picture = ZXingQRCodeTool::CreateQRCode(text);
    ASSERT_EQ(picture->width(), 200);
    ASSERT_EQ(picture->height(), 200);
    EXPECT_EQ(DecodeQr(*picture), std::vector<std::string>{text}) << "text of " << text.size() << " bytes";
    EXPECT_EQ(ZXingQRCodeTool::tex_Encoded->width(), 256);
    // The quiet zone is kept: the outer ring of the result is white.
    for (int i = 0; i < 200; i += 7) {
      EXPECT_FALSE(Dark(picture->GetPixel32(i, 0)));
      EXPECT_FALSE(Dark(picture->GetPixel32(0, i)));
      EXPECT_FALSE(Dark(picture->GetPixel32(199, i)));
    }
  }
  // An empty text gives a blank white picture of the usual size, not a null one.
  auto blank = ZXingQRCodeTool::CreateQRCode("");
  ASSERT_EQ(blank->width(), 200);
  for (int y = 0; y < 200; y += 9)
    for (int x = 0; x < 200; x += 9) ASSERT_EQ(blank->GetPixel32(x, y), (Color32{255, 255, 255, 255}));
}

TEST(ZXingQRCodeToolTest, TheSizedCodeIsTheTransposedMatrixAndDecodes) {
  auto picture = ZXingQRCodeTool::CreateQRCodeSized(kUrl, 180, 150);
  // The expected matrix uses one module of quiet zone and error correction M; the picture can only
  // match if it was encoded the same way.
  QrMatrix m = EncodeQr(kUrl, 180, 150, 1, QrErrorCorrection::M);
  ASSERT_EQ(picture->width(), m.height);
  ASSERT_EQ(picture->height(), m.width);
  EXPECT_GE(m.width, 180);
  // Picture x is the matrix row and picture y its column: pixel (6, 3) is compared with column 3,
  // row 6. Width and height are swapped above for the same reason.
  for (int y = 0; y < picture->height(); y += 3)
    for (int x = 0; x < picture->width(); x += 3) ASSERT_EQ(Dark(picture->GetPixel32(x, y)), m.at(y, x)) << x << "," << y;
  // Swapping rows and columns mirrors the code, and the reader has to accept it that way.
  EXPECT_EQ(DecodeQr(*picture), std::vector<std::string>{kUrl});
  // A size below the code's own gives the code's own size.
  auto small = ZXingQRCodeTool::CreateQRCodeSized("hi", 1, 1);
  EXPECT_EQ(small->width(), 23);  // version 1: 21 modules and a module of quiet zone each side
  EXPECT_EQ(DecodeQr(*small), std::vector<std::string>{"hi"});
}

TEST(ZXingQRCodeToolTest, TheCodeOnABackgroundStandsUprightAndLeavesTheRestAlone) {
  auto background = rendertest::Solid(300, 240, {30, 120, 200, 255});
  const int x = 40, y = 20, w = 150, h = 150;
  auto card = ZXingQRCodeTool::CreateTex(kUrl, background, x, y, w, h);
  ASSERT_EQ(card->width(), 300);
  ASSERT_EQ(card->height(), 240);
  EXPECT_EQ(background->GetPixel32(x + 5, y + 5), (Color32{30, 120, 200, 255}));  // a copy was drawn on
  // The loops take their bounds from the matrix, not from w and h. If it is 150 high, its top row
  // 0 lands on picture row 20 + 150 - 1 = 169 and its last row 149 on row 20.
  QrMatrix m = EncodeQr(kUrl, w, h, 1, QrErrorCorrection::M);
  // Matrix row i (from the top) is picture row y + height − 1 − i (from the bottom).
  for (int i = 0; i < m.height; i += 2)
    for (int j = 0; j < m.width; j += 2) ASSERT_EQ(Dark(card->GetPixel32(x + j, y + m.height - 1 - i)), m.at(j, i));
  // One pixel just left of, below, right of and above the code, then the far corner: all must keep
  // the background colour.
  for (auto [px, py] : {std::pair{x - 1, y}, {x, y - 1}, {x + m.width, y}, {x, y + m.height}, {299, 239}})
    EXPECT_EQ(card->GetPixel32(px, py), (Color32{30, 120, 200, 255})) << px << "," << py;
  EXPECT_EQ(DecodeQr(*card), std::vector<std::string>{kUrl});

  // Drawn partly outside, it is clipped; no background is an error.
  EXPECT_EQ(ZXingQRCodeTool::CreateTex(kUrl, background, 250, 200, w, h)->width(), 300);
  engine::LogCapture log;
  EXPECT_EQ(ZXingQRCodeTool::CreateTex(kUrl, nullptr, 0, 0, w, h), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no background"));
}

TEST(ZXingQRCodeToolTest, SavesPngFilesAndSaysWhenItCannot) {
  testkit::TempDir dir;
  auto code = ZXingQRCodeTool::CreateQRCode("saved");
  // The folder "sub" does not exist yet, so saving has to create it.
  ASSERT_TRUE(ZXingQRCodeTool::SaveToPath(code, (dir / "sub" / "qr.png").string()));
  EXPECT_EQ(DecodeQrFile(dir / "sub" / "qr.png"), std::vector<std::string>{"saved"});
  engine::LogCapture log;
  EXPECT_FALSE(ZXingQRCodeTool::SaveToPath(nullptr, (dir / "none.png").string()));
  EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no picture"));
}

// A camera whose scene is one QR picture over the whole screen.
class CameraShotTest : public ::testing::Test {
 protected:
  CameraShotTest() : renderer(rendertest::Context()) {
    // A CameraShot sizes its target from the screen when it becomes active, so the size must be
    // set before MakeShot.
    engine::Screen::SetSize(240, 200);
    engine::Application::info().persistentDataPath = data.path();
    renderer.AttachTo(test.engine());
    code = ZXingQRCodeTool::CreateQRCode(kUrl);
    renderer.AddSceneDrawer([this](engine::render::Renderer& r, const engine::Camera&) {
      // The 200-pixel code is centred on a screen 240 wide, with 20 pixels free on each side, and
      // fills its height of 200.
      auto quad = rendertest::Quad(20, 0, 200, 200);
      r.Draw({.texture = code.get(), .vertices = quad});
    });
    camera = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    // White, so the strips beside the code look like more quiet zone to the reader.
    camera->backgroundColor = {1, 1, 1, 1};
  }
  ~CameraShotTest() override {
    engine::Screen::SetSize(0, 0);
    engine::Application::info().persistentDataPath.clear();
  }
  // The object is inactive while the component is added, which holds back its start-up until the
  // camera field is filled. With false, the component starts with no camera.
  CameraShot* MakeShot(bool withCamera = true) {
    auto* go = engine::GameObject::Create("shot");
    go->SetActive(false);
    auto* shot = go->AddComponent<CameraShot>();
    if (withCamera) shot->cameraForRender = camera;
    go->SetActive(true);
    return shot;
  }

  // The engine is declared before the renderer attached to it, so it is destroyed after it.
  testkit::TestEngine test;
  testkit::TempDir data;
  engine::render::Renderer renderer;
  engine::LogCapture log;
  std::shared_ptr<Texture2D> code;
  engine::Camera* camera = nullptr;
};

TEST_F(CameraShotTest, CapturesTheCamerasPictureIntoAPngAfterTwoFrameEnds) {
  CameraShot* shot = MakeShot();
  EXPECT_EQ(CameraShot::instance(), shot);
  ASSERT_TRUE(shot->rt);
  EXPECT_EQ(shot->rt->width(), 240);
  EXPECT_EQ(shot->rt->depth(), 0);
  // From here on the camera draws into the shot's target instead of the screen.
  EXPECT_EQ(camera->targetTexture(), shot->rt);

  std::vector<bool> results;
  auto file = data / "shots" / "one.png";
  shot->GetScreenTexture([&](bool ok) { results.push_back(ok); }, file.string());
  // One frame is too early for an answer; the two further steps below bring it.
  test.Step();
  EXPECT_TRUE(results.empty());
  test.Step(2);
  ASSERT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(DecodeQrFile(file), std::vector<std::string>{kUrl});
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "rt :False"));
  // The character after the colon is a no-break space; a plain space would not match.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "截屏了一张图片:\u00a0" + file.string()));
  test.Step(3);
  EXPECT_EQ(results.size(), 1u);  // served once

  // The picture is RGB: opaque everywhere.
  std::string bytes = testkit::ReadFile(file);
  auto saved = Texture2D::Decode(engine::ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width(), 240);
  EXPECT_EQ(saved->GetPixel32(0, 0).a, 255);

  // The target was made once: a new screen size leaves it as it is.
  engine::Screen::SetSize(120, 100);
  test.Step();
  EXPECT_EQ(shot->rt->width(), 240);
}

TEST_F(CameraShotTest, RequestsQueueSoEveryCallerIsAnswered) {
  CameraShot* shot = MakeShot();
  std::vector<std::string> answered;
  // Both requests are made before a frame runs, so the second arrives while the first is still
  // open. Answers must come in the order of asking.
  shot->GetScreenTexture([&](bool ok) { answered.push_back(ok ? "first" : "first failed"); }, (data / "a.png").string());
  shot->GetScreenTexture([&](bool ok) { answered.push_back(ok ? "second" : "second failed"); }, std::nullopt);
  test.Step(4);
  EXPECT_EQ(answered, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(DecodeQrFile(data / "a.png"), std::vector<std::string>{kUrl});
  EXPECT_EQ(DecodeQrFile(data / "Screenshot.png"), std::vector<std::string>{kUrl});  // no path: the data folder
}

TEST_F(CameraShotTest, WithoutACameraTheCaptureFailsLoudly) {
  CameraShot* shot = MakeShot(false);
  std::vector<bool> results;
  shot->GetScreenTexture([&](bool ok) { results.push_back(ok); }, (data / "x.png").string());
  test.Step(4);
  EXPECT_EQ(results, std::vector<bool>{false});
  EXPECT_FALSE(std::filesystem::exists(data / "x.png"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no camera"));

  // A camera set later is attached at the next request.
  shot->cameraForRender = camera;
  shot->GetScreenTexture([&](bool ok) { results.push_back(ok); }, (data / "y.png").string());
  test.Step(4);
  EXPECT_EQ(results, (std::vector<bool>{false, true}));

  // Requests open when the component goes are answered, not dropped.
  shot->GetScreenTexture([&](bool ok) { results.push_back(ok); }, (data / "z.png").string());
  // No frame is stepped after this, so the open request has to be answered with false inside
  // SetActive itself.
  shot->gameObject()->SetActive(false);
  EXPECT_EQ(results, (std::vector<bool>{false, true, false}));
}

TEST_F(CameraShotTest, ScriptsUseBothToolsThroughTheirExportedNames) {
  InstallHost();
  RegisterPlatformClasses();
  auto lua = std::make_unique<bind::LuaServer>();
  lua->Init();
  CameraShot* shot = MakeShot(false);
  std::string file = (data / "lua.png").string();
  std::string qrFile = (data / "lua-qr.png").string();
  // The script sets "done" as a global because a separate chunk reads it after the frames have
  // run. CreateQRCode is one name for two C++ methods: with a text alone it gives the 200-pixel
  // code, with two sizes the sized one.
  ASSERT_TRUE(lua->RunString(R"LUA(
    local shot = CameraShot.instance
    assert(shot ~= nil and shot.cameraForRender == nil)
    shot.cameraForRender = GameObject.Find("Main Camera"):GetComponent(Camera)
    done = nil
    shot:GetScreenTexture(function(ok) done = ok end, ")LUA" + file + R"LUA(")
    local a = ZXingQRCodeTool.CreateQRCode("from lua")
    assert(a.width == 200 and a.height == 200)
    local b = ZXingQRCodeTool.CreateQRCode("from lua", 120, 120)
    assert(b.width == 120)
    local c = ZXingQRCodeTool.CreateTex("from lua", Texture2D(160, 160), 10, 10, 120, 120)
    assert(c.width == 160)
    assert(ZXingQRCodeTool.SaveToPath(c, ")LUA" + qrFile + R"LUA(") == true)
  )LUA", "=test")) << lua->lastError();
  test.Step(4);
  ASSERT_TRUE(lua->RunString("assert(done == true)", "=test")) << lua->lastError();
  EXPECT_EQ(shot->cameraForRender.get(), camera);
  EXPECT_EQ(DecodeQrFile(file), std::vector<std::string>{kUrl});
  EXPECT_EQ(DecodeQrFile(qrFile), std::vector<std::string>{"from lua"});
  lua.reset();
}

}  // namespace
