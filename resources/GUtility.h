// A 31-bit text hash and an MD5 text digest shared with the scripts and the server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ClassDecl.h"

namespace redoubt {

class GUtility {
  REDOUBT_PLAIN_CLASS(GUtility)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::HashString>("HashString");
    d.template function<&Self::Md5Sum>("Md5Sum");
  }

  // FNV-1a over the UTF-16 code units, masked to 31 bits ("" → 18652613, "a" → 1678518572).
  static int32_t HashString(std::string_view str);
  // MD5 digest text of the ASCII bytes of `input`; every character outside ASCII counts as "?".
  static std::string Md5Sum(std::string_view input);
};

}  // namespace redoubt
