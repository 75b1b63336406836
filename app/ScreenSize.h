// The --size WxH option of the commands that draw.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace app {

struct ScreenSize {
  int width = 720;
  int height = 1280;
  std::string text = "720x1280";

  // Adds --size to `cmd`; a value that is not WxH (1..16384 each) is refused by the parser.
  void AddTo(CLI::App& cmd, const char* help);
  // Reads "WxH"; false when it is not that form.
  static bool Parse(const std::string& text, int& width, int& height);
  // Parses `text` into width and height (after the command line was read).
  void Apply();
};

}  // namespace app
