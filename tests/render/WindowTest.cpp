// The desktop window under SDL's offscreen video driver: it opens, draws, feeds input and closes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/Application.h"
#include "engine/render/SdlWindow.h"
#include "tests/render/kit/RenderTestKit.h"
#include "tests/testkit/TestKit.h"

namespace {

using engine::KeyCode;
using engine::TouchPhase;

// Opens real SDL windows without a display and checks drawing, the mapping of SDL events to engine
// input, and closing. Input tests push hand-made events into SDL's queue, let PumpEvents pass them
// to the input object, then run one engine step before looking at the result. The video driver is
// chosen through the environment, so it has to be set before the first window starts SDL.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  // Opening a window sets the global screen size, so it is put back here.
  ~WindowTest() override { engine::Screen::SetSize(0, 0); }
  testkit::TestEngine test;
};

// The assertion returns from this helper only; a failed push is recorded and the calling test runs
// on.
void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

TEST_F(WindowTest, OpensDrawsAndSetsTheScreenSize) {
  engine::render::SdlWindow window("test", 96, 64);
  EXPECT_EQ(window.driver(), "offscreen");
  EXPECT_EQ(engine::Screen::width(), 96);
  EXPECT_EQ(engine::Screen::height(), 64);
  // Declared after the window, so it is destroyed before the window it draws to.
  engine::render::Renderer renderer(window);
  EXPECT_FALSE(renderer.screenTarget());  // the window's own framebuffer is the screen
  renderer.Begin(nullptr, engine::Color{0, 0, 0, 1});
  auto quad = rendertest::Quad(0, 0, 48, 64, {0, 200, 0, 255});
  renderer.Draw({.vertices = quad});
  renderer.End();
  auto shot = engine::Texture2D::Create(1, 1);
  ASSERT_TRUE(renderer.ReadScreen(*shot));
  EXPECT_TRUE(rendertest::Near(shot->GetPixel32(10, 10), {0, 200, 0, 255}));
  // The quad covers columns 0..47, so column 80 shows the clear colour.
  EXPECT_TRUE(rendertest::Near(shot->GetPixel32(80, 10), {0, 0, 0, 255}));
  // The contents of a back buffer are undefined after a swap, so the picture is read before this
  // call.
  window.Present();
}

TEST_F(WindowTest, FeedsMouseTouchKeysAndCloseToTheEngine) {
  engine::render::SdlWindow window("test", 100, 50);
  auto& input = test.engine().input();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 10;
  e.button.y = 0;  // the top row: y 49 from the bottom
  Push(e);
  // SDL_Event is a union; clearing it keeps fields of the last event from showing up in the next.
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  Push(e);
  e = {};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 7;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 1.0f;
  Push(e);
  ASSERT_TRUE(window.PumpEvents(input));
  test.Step();
  EXPECT_TRUE(input.GetMouseButton(0));
  // The left button is also reported as a key.
  EXPECT_TRUE(input.GetKeyDown(KeyCode::Mouse0));
  EXPECT_EQ(input.mousePosition().x, 10);
  EXPECT_EQ(input.mousePosition().y, 49);
  EXPECT_TRUE(input.GetKeyDown(KeyCode::Escape));
  ASSERT_EQ(input.touches().size(), 1u);
  EXPECT_EQ(input.touches()[0].fingerId, 7);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
  // Finger positions come as fractions of the window: 0.5 × 100 = 50 across, and 49 - 1.0 × 50 =
  // -1 for the height.
  EXPECT_EQ(input.touches()[0].position.x, 50);
  EXPECT_EQ(input.touches()[0].position.y, -1);  // the bottom edge, one below the last row

  e = {};
  e.type = SDL_FINGERUP;
  e.tfinger.fingerId = 7;
  Push(e);
  e = {};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  Push(e);
  ASSERT_TRUE(window.PumpEvents(input));
  test.Step();
  EXPECT_FALSE(input.GetMouseButton(0));
  EXPECT_TRUE(input.GetKey(KeyCode::Escape));
  // No key-up was sent, so Escape is still held, but GetKeyDown is true only in the frame of the
  // press.
  EXPECT_FALSE(input.GetKeyDown(KeyCode::Escape));
  ASSERT_EQ(input.touches().size(), 1u);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
  test.Step();
  // An ended touch is reported for one frame and is gone after the next step.
  EXPECT_TRUE(input.touches().empty());

  // Typed text and the text-editing keys (the GUI's text fields read them).
  e = {};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", "7é");
  Push(e);
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_LEFT;
  Push(e);
  ASSERT_TRUE(window.PumpEvents(input));
  test.Step();
  EXPECT_EQ(input.inputString(), "7é");
  EXPECT_TRUE(input.GetKeyDown(KeyCode::LeftArrow));

  e = {};
  e.type = SDL_QUIT;
  Push(e);
  // False tells the caller that the window was asked to close.
  EXPECT_FALSE(window.PumpEvents(input));
}

}  // namespace
