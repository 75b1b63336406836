// ZXingQRCodeTool.CreateQRCode(text, width, height) for a 100-character share URL against its
// baseline: the encoder alone plus scaling its modules into a pixel buffer of the same size.
#include <qrencode.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/ZXingQRCodeTool.h"

namespace {

const std::string kUrl =
    "https://play.example.com/invite?code=7Q2F9KX4&from=redoubt&lang=zh-CN&channel=share-card&server=s121";
constexpr int kSide = 300;

void QR_Baseline(benchmark::State& state) {
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    // Version 0 lets the encoder pick the smallest symbol that holds the text; 100 bytes at level
    // M give version 6, 41 modules wide.
    QRcode* code = QRcode_encodeData(static_cast<int>(kUrl.size()), reinterpret_cast<const unsigned char*>(kUrl.data()), 0, QR_ECLEVEL_M);
    // One module of margin on each side: 41 + 2 = 43, and 300 / 43 rounds down to 6 pixels a
    // module.
    int full = code->width + 2, scale = kSide / full;
    // Starts opaque white, so only dark modules need writing and alpha stays 255.
    pixels.assign(static_cast<size_t>(kSide) * kSide * 4, 255);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // Pixels 0 to 5 give -1, the margin, and pixel 6 starts module 0; pixels from 252 on fall
        // past module 40 and stay white.
        int row = y / scale - 1, col = x / scale - 1;
        // The lowest bit of a module's byte is its colour, 1 for dark; the other bits hold flags.
        if (row >= 0 && col >= 0 && row < code->width && col < code->width && (code->data[row * code->width + col] & 1)) {
          uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kSide + static_cast<size_t>(x)) * 4;
          p[0] = p[1] = p[2] = 0;
        }
      }
    QRcode_free(code);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void QR_CreateQRCode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(redoubt::ZXingQRCodeTool::CreateQRCodeSized(kUrl, kSide, kSide));
  state.counters["text_bytes"] = static_cast<double>(kUrl.size());
}

}  // namespace

BENCHMARK(QR_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(QR_CreateQRCode)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
