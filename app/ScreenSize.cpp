/*
 * Turns the --size text into a width and height, with one parser behind both the option's check
 * and Apply.
 */
#include "app/ScreenSize.h"

#include <cstdio>

namespace app {

bool ScreenSize::Parse(const std::string& text, int& width, int& height) {
  int w = 0, h = 0, used = 0;
  // %n stores how many characters were read, so trailing text is refused: "720x1280px" gives used
  // 8 against a size of 10.
  if (std::sscanf(text.c_str(), "%dx%d%n", &w, &h, &used) != 2 || used != static_cast<int>(text.size())) return false;
  if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
  width = w;
  height = h;
  return true;
}

void ScreenSize::AddTo(CLI::App& cmd, const char* help) {
  cmd.add_option("--size", text, help)->check([](const std::string& v) {
    int w = 0, h = 0;
    return Parse(v, w, h) ? std::string() : std::string("expected WxH, for example 1080x1920");
  });
}

void ScreenSize::Apply() { Parse(text, width, height); }

}  // namespace app
