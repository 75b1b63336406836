// A seeded number sequence for scripts: the same seed always gives the same values.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ClassDecl.h"

namespace redoubt {

class MyRandom {
  REDOUBT_PLAIN_CLASS(MyRandom)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::linit_random>("linit_random");
  }

  // `len` values; each step x = (x × 1103515245 + 12345) mod 65536 in wrapping 64-bit signed
  // arithmetic, the remainder taking the sign of the dividend. The seed is not part of the output.
  static std::vector<int64_t> linit_random(int64_t x, int len);
};

}  // namespace redoubt
