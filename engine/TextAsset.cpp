/*
 * Turns the stored bytes into a string, leaving out a leading EF BB BF.
 */
#include "engine/TextAsset.h"

namespace engine {

std::string TextAsset::text() const {
  size_t skip = bytes_.size() >= 3 && bytes_[0] == 0xef && bytes_[1] == 0xbb && bytes_[2] == 0xbf ? 3 : 0;
  return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(skip), bytes_.end());
}

}  // namespace engine
