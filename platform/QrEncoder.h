// QR codes on libqrencode, laid out as a pixel matrix of a requested size.
//
// The matrix is row-major with row 0 at the TOP (as QR codes are read). It is at least the code's own
// size (modules plus the quiet zone); each module becomes an integer square of pixels as large as the
// requested size allows, and the code is centred, the rest white.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace redoubt {

enum class QrErrorCorrection { L, M, Q, H };

struct QrMatrix {
  int width = 0, height = 0;       // pixels
  std::vector<uint8_t> dark;       // width × height, 1 where a dark module covers the pixel
  // The code's own pixels (its modules, without the quiet zone), top-left origin.
  int codeLeft = 0, codeTop = 0, codeSide = 0;
  int moduleSize = 0;              // pixels per module
  int margin = 0;                  // quiet zone in modules
  bool at(int x, int row) const { return dark[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] != 0; }
};

// Encodes UTF-8 text as bytes. An empty text, or one too long for any QR version, gives an empty
// matrix (width 0).
QrMatrix EncodeQr(std::string_view text, int width, int height, int margin, QrErrorCorrection level);

}  // namespace redoubt
