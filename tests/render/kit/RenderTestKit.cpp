/*
 * Supplies the render tests with a shared headless context, simple geometry and pictures, pixel
 * and golden-picture comparison, and QR decoding. Fixtures build their renderer on Context;
 * FrameTest also attaches it to an engine, so that one engine step draws a frame for Screenshot to
 * read back. Such a picture then goes to Near for single pixels, or to MatchesGolden, which leaves
 * files behind when it fails.
 */
#include "tests/render/kit/RenderTestKit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/Application.h"
#include "tests/testkit/TestKit.h"

namespace rendertest {

using engine::Color32;
using engine::Texture2D;

engine::render::HeadlessContext& Context() {
  // The software rasteriser draws on the calling thread: the tests' pictures need no driver threads,
  // and the thread checker then sees only the host's own.
  setenv("LP_NUM_THREADS", "0", 0);
  // Built on the first call, after the variable above is set, and then shared by all callers. A
  // thread count already set in the environment wins, since setenv is told not to overwrite.
  static engine::render::HeadlessContext context;
  // Done on each call, because another context may have become current on this thread in the
  // meantime.
  context.MakeCurrent();
  return context;
}

// Two triangles without an index list, a b c and a c d, both counter-clockwise from the
// bottom-left corner. Both sets of texture coordinates run from 0 to 1, with v growing upwards
// like y.
std::vector<engine::render::Vertex> Quad(float x, float y, float w, float h, Color32 color) {
  engine::render::Vertex a{x, y, 0, color, 0, 0, 0, 0}, b{x + w, y, 0, color, 1, 0, 1, 0};
  engine::render::Vertex c{x + w, y + h, 0, color, 1, 1, 1, 1}, d{x, y + h, 0, color, 0, 1, 0, 1};
  return {a, b, c, a, c, d};
}

FrameTest::FrameTest() : renderer(Context()) {
  engine::Screen::SetSize(160, 120);
  // From here on, a step of the engine also renders a frame.
  renderer.AttachTo(test.engine());
}

FrameTest::~FrameTest() { engine::Screen::SetSize(0, 0); }

std::shared_ptr<Texture2D> FrameTest::Screenshot() {
  test.Step();
  auto shot = Texture2D::Create(1, 1);
  // A failed read is recorded, and the 1 × 1 picture is still returned, so callers need no null
  // check.
  EXPECT_TRUE(renderer.ReadScreen(*shot));
  return shot;
}

// A test picture that shows flips and bad scaling: a dark frame three pixels wide, a white
// diagonal, and a gradient with red growing along x and green along y. Alpha is 255 throughout, so
// it counts as opaque. Both sides must be at least 2, because the gradient divides by w - 1 and h
// - 1.
std::shared_ptr<Texture2D> Pattern(int w, int h) {
  auto t = Texture2D::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool frame = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
      // Works for any aspect ratio without dividing. At 32 × 32 it means 32 × |x - y| < 64, so the
      // line is three pixels wide.
      bool diagonal = std::abs(x * h - y * w) < w + h;
      auto r = static_cast<uint8_t>(255 * x / (w - 1)), g = static_cast<uint8_t>(255 * y / (h - 1));
      t->SetPixel32(x, y, frame ? Color32{20, 20, 60, 255} : diagonal ? Color32{255, 255, 255, 255} : Color32{r, g, 160, 255});
    }
  return t;
}

std::shared_ptr<Texture2D> Solid(int w, int h, Color32 color) {
  auto t = Texture2D::Create(w, h);
  t->Fill(color);
  return t;
}

::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance) {
  // A difference equal to the tolerance still passes.
  auto off = [&](uint8_t a, uint8_t e) { return std::abs(int(a) - int(e)) > tolerance; };
  if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) || off(actual.a, expected.a))
    return ::testing::AssertionFailure() << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                         << ", " << int(actual.a) << "), expected (" << int(expected.r) << ", "
                                         << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ")";
  return ::testing::AssertionSuccess();
}

namespace {

void Save(const Texture2D& picture, const std::filesystem::path& file) {
  // The output directory may not exist yet, and a file stream does not create it.
  std::filesystem::create_directories(file.parent_path());
  auto bytes = picture.EncodeToPNG();
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

::testing::AssertionResult MatchesGolden(const Texture2D& picture, const std::string& name, int tolerance, int maxOff) {
  auto golden = testkit::SourceDir() / "tests" / "render" / "golden" / (name + ".png");
  // Only the exact value 1 counts. The picture then replaces the golden one and the test passes
  // without comparing anything.
  if (const char* update = std::getenv("REDOUBT_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    Save(picture, golden);
    return ::testing::AssertionSuccess();
  }
  auto out = testkit::BinaryDir() / "test-output" / "render";
  std::string why;
  std::shared_ptr<Texture2D> expected;
  if (std::filesystem::exists(golden)) {
    std::string bytes = testkit::ReadFile(golden);
    expected = Texture2D::Decode(engine::ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
  // Without a golden picture the check fails instead of passing silently, and the actual picture
  // is still saved below.
  if (!expected) {
    why = "no golden picture " + golden.string();
  } else if (expected->width() != picture.width() || expected->height() != picture.height()) {
    why = "size " + std::to_string(picture.width()) + "x" + std::to_string(picture.height()) + ", golden " +
          std::to_string(expected->width()) + "x" + std::to_string(expected->height());
  } else {
    Texture2D diff(picture.width(), picture.height());
    int offPixels = 0, worst = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        Color32 a = picture.GetPixel32(x, y), e = expected->GetPixel32(x, y);
        // The largest difference in any one channel, alpha included, stands for the whole pixel.
        int d = std::max({std::abs(a.r - e.r), std::abs(a.g - e.g), std::abs(a.b - e.b), std::abs(a.a - e.a)});
        worst = std::max(worst, d);
        if (d > tolerance) ++offPixels;
        // Differences are made eight times brighter to be visible: 4 becomes 32, and 32 or more is
        // white.
        auto v = static_cast<uint8_t>(std::min(255, d * 8));
        diff.SetPixel32(x, y, {v, v, v, 255});
      }
    // Up to maxOff pixels may exceed the tolerance, however far off they are.
    if (offPixels <= maxOff) return ::testing::AssertionSuccess();
    why = std::to_string(offPixels) + " pixels differ by more than " + std::to_string(tolerance) + " (worst " +
          std::to_string(worst) + ")";
    // Only written when the sizes agree, as there is nothing to compare pixel by pixel otherwise.
    Save(diff, out / (name + ".diff.png"));
  }
  Save(picture, out / (name + ".actual.png"));
  return ::testing::AssertionFailure() << name << ": " << why << "; picture written to " << (out / (name + ".actual.png"));
}

std::vector<std::string> DecodeQrFile(const std::filesystem::path& picture) {
  // All symbologies are switched off first and QR alone is switched on again, so the order of the
  // two -S options matters. The raw mode prints just the contents, one code after another.
  std::string command = "zbarimg --quiet --raw -Sdisable -Sqrcode.enable '" + picture.string() + "' 2>/dev/null";
  std::vector<std::string> texts;
  FILE* pipe = popen(command.c_str(), "r");
  // An empty list stands for every failure, whether the tool did not start or found no code.
  if (!pipe) return texts;
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  size_t start = 0;
  // Cuts the output at line breaks: "a\nb\n" gives "a" and "b", and start then equals the size, so
  // no empty text follows. A code that itself contains a line break comes back as several texts.
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    texts.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return texts;
}

std::vector<std::string> DecodeQr(const engine::Texture2D& picture) {
  // Lives until the function returns, so the file is there while the tool reads it.
  testkit::TempDir dir;
  Save(picture, dir / "code.png");
  return DecodeQrFile(dir / "code.png");
}

}  // namespace rendertest
