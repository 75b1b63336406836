// The error for damaged input: a malformed hex name, bad Base64, a truncated or corrupt gzip stream,
// cipher text of a wrong length or padding. Calls from Lua turn it into a Lua error.
#pragma once

#include <stdexcept>

namespace redoubt {

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace redoubt
