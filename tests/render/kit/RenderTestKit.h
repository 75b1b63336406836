// Shared by the tests that draw: one headless GL context per test process, quads, pixel checks, and
// golden pictures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Texture2D.h"
#include "engine/render/GlContext.h"
#include "engine/render/Renderer.h"
#include "tests/testkit/TestKit.h"

namespace rendertest {

// Opaque colours the pixel checks use.
inline constexpr engine::Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kYellow{255, 255, 0, 255}, kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

// The process's headless context (EGL contexts are costly to make; tests share one).
engine::render::HeadlessContext& Context();

// A test that renders an engine's frames: a test engine with the renderer attached, on a 160 × 120
// screen; Screenshot() runs one frame and reads the screen back.
class FrameTest : public ::testing::Test {
 protected:
  FrameTest();
  ~FrameTest() override;
  std::shared_ptr<engine::Texture2D> Screenshot();

  testkit::TestEngine test;
  engine::render::Renderer renderer;
};

// Two triangles covering (x, y)–(x + w, y + h) in target pixels, uv 0..1 over the quad (uv1 too).
std::vector<engine::render::Vertex> Quad(float x, float y, float w, float h, engine::Color32 color = {255, 255, 255, 255});

// A picture with something to see in every corner, so turns, flips and cuts show: a gradient (red
// along x, green along y), a dark frame three pixels wide and a white diagonal from the bottom left.
std::shared_ptr<engine::Texture2D> Pattern(int w, int h);

// A w × h picture of one colour.
std::shared_ptr<engine::Texture2D> Solid(int w, int h, engine::Color32 color);

// Channels of two pixels differ by at most `tolerance`.
::testing::AssertionResult Near(engine::Color32 actual, engine::Color32 expected, int tolerance = 2);

// Compares with tests/render/golden/<name>.png: every channel within `tolerance`, and at most
// `maxOff` pixels beyond it. On a mismatch (or a missing golden) the picture and a difference
// picture are written to <build>/test-output/render/, and the failure names them. With
// REDOUBT_UPDATE_GOLDEN=1 in the environment the golden is (re)written instead.
::testing::AssertionResult MatchesGolden(const engine::Texture2D& picture, const std::string& name, int tolerance = 3,
                                          int maxOff = 0);

// The texts zbarimg reads from a picture file, one per code found (empty when none or no zbarimg).
std::vector<std::string> DecodeQrFile(const std::filesystem::path& picture);
// The same for a picture in memory (written to a temporary file).
std::vector<std::string> DecodeQr(const engine::Texture2D& picture);

}  // namespace rendertest
