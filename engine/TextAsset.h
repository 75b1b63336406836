// The bytes of a text or binary file packed as an asset.
#pragma once

#include <string>

#include "engine/Bytes.h"
#include "engine/Object.h"

namespace engine {

class TextAsset : public Object {
  REDOUBT_CLASS(TextAsset, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::text, nullptr>("text");
    d.template property<&Self::bytes, nullptr>("bytes");
  }

  TextAsset(std::string name, Bytes bytes) : Object(std::move(name)), bytes_(std::move(bytes)) {}

  const Bytes& bytes() const { return bytes_; }
  // The bytes as UTF-8 text (a leading byte-order mark dropped).
  std::string text() const;

 private:
  Bytes bytes_;
};

}  // namespace engine
