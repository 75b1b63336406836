// The fonts the text tests lay out with: DejaVu Sans (Latin, with its own bold face) and WenQuanYi
// Micro Hei (CJK), read from the Debian packages the setup script installs.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/text/Font.h"
#include "tests/testkit/TestKit.h"

namespace textfixture {

inline const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::filesystem::path kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const std::filesystem::path kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

inline std::shared_ptr<engine::Font> LoadFace(const std::filesystem::path& file) {
  std::string bytes = testkit::ReadFile(file);
  std::string error;
  auto font = engine::Font::FromFaceFile(file.stem().string(), engine::Bytes(bytes.begin(), bytes.end()), 0, &error);
  if (!font) throw std::runtime_error(file.string() + ": " + error);
  return font;
}

// A fresh Latin font with its bold face and the CJK font behind it (fresh: each has its own atlas).
inline std::shared_ptr<engine::Font> LatinWithCjk() {
  auto font = LoadFace(kDejaVu);
  font->SetStyleFace(engine::FontStyle::Bold, *LoadFace(kDejaVuBold));
  font->AddFallback(LoadFace(kMicroHei));
  return font;
}

}  // namespace textfixture
