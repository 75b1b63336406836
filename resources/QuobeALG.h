// Hex names: every file the host reads or downloads is named by the lowercase hexadecimal of the
// UTF-16 code units of its logical name, so that file systems and web servers never see anything
// but [0-9a-f].
#pragma once

#include <string>
#include <string_view>

#include "engine/ClassDecl.h"

namespace redoubt {

class QuobeALG {
  REDOUBT_PLAIN_CLASS(QuobeALG)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::EncodeHexString>("EncodeHexString");
    d.template function<&Self::DecodeHexString>("DecodeHexString");
  }

  // Each UTF-16 unit as at least two lowercase hex digits ("android" → "616e64726f6964"; U+4E2D → "4e2d").
  static std::string EncodeHexString(std::string_view text);
  // Two digits per character, codes 0..255. Throws FormatError on an odd length or a non-hex digit.
  // Only texts of units up to 0xFF round-trip; logical names are ASCII.
  static std::string DecodeHexString(std::string_view hex);
};

}  // namespace redoubt
