#include "startup/MyRandom.h"

namespace redoubt {

std::vector<int64_t> MyRandom::linit_random(int64_t x, int len) {
  std::vector<int64_t> out;
  if (len <= 0) return out;
  out.reserve(static_cast<size_t>(len));
  for (int i = 0; i < len; ++i) {
    // Unsigned arithmetic wraps like the signed 64-bit original without undefined behaviour.
    x = static_cast<int64_t>(static_cast<uint64_t>(x) * 1103515245u + 12345u) % 65536;
    out.push_back(x);
  }
  return out;
}

}  // namespace redoubt
