// QR-code pictures for sharing: alone, or drawn into a copy of a background picture; and PNG files.
//
// Orientation: engine pictures are stored bottom row first, QR matrices top row first. Each
// operation below says how its picture looks when shown the usual way up:
//   CreateQRCode(text)        upright;
//   CreateQRCode(text, w, h)  pixel (x, y) is the module at column y, row x: the code reflected across
//                             its diagonal and, stored bottom-up, shown turned a quarter (still a code
//                             any reader decodes);
//   CreateTex(...)            upright, its top-left corner at (x, y + h − 1) of the background.
#pragma once

#include <memory>
#include <string>

#include "engine/ClassDecl.h"
#include "engine/Texture2D.h"

namespace redoubt {

class ZXingQRCodeTool {
  REDOUBT_PLAIN_CLASS(ZXingQRCodeTool)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template overloads<&Self::CreateQRCode, &Self::CreateQRCodeSized>("CreateQRCode");
    d.template function<&Self::CreateTex>("CreateTex");
    d.template function<&Self::SaveToPath>("SaveToPath");
  }

  // A 200 × 200 picture of text (white when text is empty): encoded into the 256 × 256 working
  // picture with the encoder's defaults (level L, quiet zone of 4 modules), then the code and its
  // quiet zone are cut out and scaled to 200 × 200.
  static std::shared_ptr<engine::Texture2D> CreateQRCode(const std::string& text);
  // A picture of the code's pixel matrix for the requested size (UTF-8, quiet zone 1, level M).
  static std::shared_ptr<engine::Texture2D> CreateQRCodeSized(const std::string& text, int width, int height);
  // A copy of org with a w × h code of qr drawn at (x, y) (same options), clipped to the picture.
  static std::shared_ptr<engine::Texture2D> CreateTex(const std::string& qr, const std::shared_ptr<engine::Texture2D>& org,
                                                      int x, int y, int w, int h);
  // Writes tex as a PNG file; false (and an error in the log) when there is no picture or the file
  // cannot be written.
  static bool SaveToPath(const std::shared_ptr<engine::Texture2D>& tex, const std::string& path);

  // The working picture and the result of the last CreateQRCode(text).
  static std::shared_ptr<engine::Texture2D> tex_Encoded;
  static std::shared_ptr<engine::Texture2D> tex_Result;
};

}  // namespace redoubt
