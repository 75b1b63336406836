/*
 * Encodes text with libqrencode, then paints the modules into a pixel matrix. Sizes are settled
 * first, and the painting relies on them to stay inside the buffer.
 */
#include "platform/QrEncoder.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>
#include <string>

namespace redoubt {

QrMatrix EncodeQr(std::string_view text, int width, int height, int margin, QrErrorCorrection level) {
  QrMatrix out;
  if (text.empty()) return out;
  // Indexed by QrErrorCorrection, so the order must match that enum.
  static constexpr QRecLevel kLevels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
  std::string bytes(text);
  // Version 0 lets the library choose the smallest version that fits.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                        kLevels[static_cast<int>(level)]),
      &QRcode_free);
  if (!code) return out;

  const int modules = code->width;
  const int full = modules + 2 * std::max(margin, 0);
  out.width = std::max(width, full);
  out.height = std::max(height, full);
  // For 21 modules, margin 4 and a 100 by 100 request, full is 29 and a module is 3 pixels. The
  // code is then 63 pixels wide and starts at (100 - 87) / 2 + 12 = 18.
  out.moduleSize = std::max(1, std::min(out.width / full, out.height / full));
  out.margin = std::max(margin, 0);
  out.codeSide = modules * out.moduleSize;
  out.codeLeft = (out.width - full * out.moduleSize) / 2 + out.margin * out.moduleSize;
  out.codeTop = (out.height - full * out.moduleSize) / 2 + out.margin * out.moduleSize;
  out.dark.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  for (int row = 0; row < modules; ++row)
    for (int col = 0; col < modules; ++col) {
      // Only the lowest bit tells dark from light; libqrencode uses the others to mark the
      // module's role.
      if (!(code->data[row * modules + col] & 1)) continue;
      for (int dy = 0; dy < out.moduleSize; ++dy) {
        uint8_t* line = out.dark.data() +
                        static_cast<size_t>(out.codeTop + row * out.moduleSize + dy) * static_cast<size_t>(out.width) +
                        static_cast<size_t>(out.codeLeft + col * out.moduleSize);
        std::fill(line, line + out.moduleSize, uint8_t{1});
      }
    }
  return out;
}

}  // namespace redoubt
