// Hex names from anywhere (file names, manifests, scripts): decoding either fails with a FormatError
// or gives a text whose encoding is the input in lower case.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "resources/FormatError.h"
#include "resources/QuobeALG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  try {
    const std::string text = redoubt::QuobeALG::DecodeHexString(input);
    std::string lower = input;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (redoubt::QuobeALG::EncodeHexString(text) != lower) std::abort();
  } catch (const redoubt::FormatError&) {
  }
  // Encoding takes any bytes, valid UTF-8 or not, and gives only hex digits.
  for (char c : redoubt::QuobeALG::EncodeHexString(input))
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) std::abort();
  return 0;
}
