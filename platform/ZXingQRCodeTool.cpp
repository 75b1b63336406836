#include "platform/ZXingQRCodeTool.h"

#include <algorithm>
#include <exception>

#include "engine/Log.h"
#include "platform/QrEncoder.h"
#include "resources/FileUtils.h"

namespace redoubt {
namespace {

constexpr engine::Color32 kDark{0, 0, 0, 255}, kLight{255, 255, 255, 255};
constexpr int kEncodedSide = 256, kResultSide = 200;

// Options of the sized operations.
QrMatrix EncodeForShare(const std::string& text, int w, int h) { return EncodeQr(text, w, h, 1, QrErrorCorrection::M); }

}  // namespace

std::shared_ptr<engine::Texture2D> ZXingQRCodeTool::tex_Encoded;
std::shared_ptr<engine::Texture2D> ZXingQRCodeTool::tex_Result;

std::shared_ptr<engine::Texture2D> ZXingQRCodeTool::CreateQRCode(const std::string& text) {
  tex_Encoded = engine::Texture2D::Create(kEncodedSide, kEncodedSide);
  tex_Encoded->Fill(kLight);
  tex_Result = engine::Texture2D::Create(kResultSide, kResultSide);
  tex_Result->Fill(kLight);
  QrMatrix m = EncodeQr(text, kEncodedSide, kEncodedSide, 4, QrErrorCorrection::L);
  if (m.width == 0) return tex_Result;

  // Upright: matrix row r (from the top) is picture row height − 1 − r.
  for (int row = 0; row < m.height && row < kEncodedSide; ++row)
    for (int x = 0; x < m.width && x < kEncodedSide; ++x)
      if (m.at(x, row)) tex_Encoded->SetPixel32(x, kEncodedSide - 1 - row, kDark);

  // The code's real bounds plus its quiet zone (a fixed crop would cut large codes), scaled to the
  // result's size by nearest sample.
  int zone = m.margin * m.moduleSize;
  int left = std::max(m.codeLeft - zone, 0), top = std::max(m.codeTop - zone, 0);
  int right = std::min(m.codeLeft + m.codeSide + zone, kEncodedSide);
  int bottom = std::min(m.codeTop + m.codeSide + zone, kEncodedSide);
  int side = std::min(right - left, bottom - top);
  for (int y = 0; y < kResultSide; ++y)
    for (int x = 0; x < kResultSide; ++x) {
      int row = top + (kResultSide - 1 - y) * side / kResultSide;  // result row y, counted from the bottom
      int col = left + x * side / kResultSide;
      if (m.at(col, row)) tex_Result->SetPixel32(x, y, kDark);
    }
  tex_Encoded->Apply();
  tex_Result->Apply();
  return tex_Result;
}

std::shared_ptr<engine::Texture2D> ZXingQRCodeTool::CreateQRCodeSized(const std::string& text, int width, int height) {
  QrMatrix m = EncodeForShare(text, std::max(width, 0), std::max(height, 0));
  if (m.width == 0) {
    auto blank = engine::Texture2D::Create(std::max(width, 1), std::max(height, 1));
    blank->Fill(kLight);
    return blank;
  }
  // Pixel (x, y) shows the module at column y, row x.
  auto picture = engine::Texture2D::Create(m.height, m.width);
  auto& px = picture->mutablePixels();
  for (int y = 0; y < m.width; ++y)
    for (int x = 0; x < m.height; ++x) {
      const engine::Color32 c = m.at(y, x) ? kDark : kLight;
      uint8_t* p = px.data() + (static_cast<size_t>(y) * static_cast<size_t>(m.height) + static_cast<size_t>(x)) * 4;
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  picture->Apply();
  return picture;
}

std::shared_ptr<engine::Texture2D> ZXingQRCodeTool::CreateTex(const std::string& qr,
                                                              const std::shared_ptr<engine::Texture2D>& org, int x,
                                                              int y, int w, int h) {
  if (!org) {
    engine::Log::Error("ZXingQRCodeTool.CreateTex: no background picture");
    return nullptr;
  }
  auto picture = engine::Texture2D::Create(org->width(), org->height());
  picture->mutablePixels() = org->pixels();
  QrMatrix m = EncodeForShare(qr, std::max(w, 0), std::max(h, 0));
  // Matrix row i is read top first: it goes to y + height − 1 − i so the code stands upright in
  // the bottom-up picture (row i at y + i would mirror it).
  for (int i = 0; i < m.height; ++i)
    for (int j = 0; j < m.width; ++j) picture->SetPixel32(x + j, y + m.height - 1 - i, m.at(j, i) ? kDark : kLight);
  picture->Apply();
  return picture;
}

bool ZXingQRCodeTool::SaveToPath(const std::shared_ptr<engine::Texture2D>& tex, const std::string& path) {
  if (!tex || tex->width() == 0 || tex->height() == 0) {
    engine::Log::Error("ZXingQRCodeTool.SaveToPath: no picture to save to " + path);
    return false;
  }
  engine::Bytes png = tex->EncodeToPNG();
  try {
    WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("ZXingQRCodeTool.SaveToPath: ") + e.what());
    return false;
  }
  return true;
}

}  // namespace redoubt
