#include "resources/CustomCryptograph.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/Settings.h"
#include "engine/Utf.h"
#include "resources/CryptographHelper.h"

namespace redoubt {

void CustomCryptograph::Apply(std::span<uint8_t> data, std::string_view key) {
  if (key.empty()) throw std::invalid_argument("the cipher key must not be empty");
  const size_t m = key.size();
  uint8_t* __restrict out = data.data();
  const size_t n = data.size();
  // Script keys are a few bytes long: repeat the key into a block of whole key periods so that the
  // inner loop is a plain XOR of two arrays, which the compiler vectorises.
  constexpr size_t kBlock = 512;
  if (m <= kBlock / 4) {
    uint8_t pattern[kBlock];
    const size_t period = (kBlock / m) * m;
    for (size_t i = 0; i < period; ++i) pattern[i] = static_cast<uint8_t>(key[i % m]);
    size_t pos = 0;
    for (; pos + period <= n; pos += period)
      for (size_t i = 0; i < period; ++i) out[pos + i] ^= pattern[i];
    for (size_t i = 0; pos + i < n; ++i) out[pos + i] ^= pattern[i];
    return;
  }
  for (size_t i = 0; i < n; ++i) out[i] ^= static_cast<uint8_t>(key[i % m]);
}

void CustomCryptograph::Encrypt(engine::Bytes& bs, std::string_view key) { Apply(bs, key); }
void CustomCryptograph::Decrypt(engine::Bytes& orgStrb, std::string_view key) { Apply(orgStrb, key); }

std::string CustomCryptograph::EncryptText(std::string_view s, std::string_view key) {
  engine::Bytes bytes = engine::ToBytes(s);
  Apply(bytes, key);
  return CryptographHelper::Base64ToString(bytes);
}

std::string CustomCryptograph::DecryptText(std::string_view s, std::string_view key) {
  engine::Bytes bytes = CryptographHelper::Base64ToBinary(s);
  Apply(bytes, key);
  return engine::ValidUtf8(engine::ToText(bytes));
}

std::string CustomCryptograph::EncryptBytes(engine::Bytes& bs, std::string_view key) {
  // The sum is kept unsigned so that a long array cannot turn the prefix negative.
  uint32_t sum = 0;
  for (uint8_t b : bs) sum += b;
  const uint32_t check = (sum % 1000) * 100 + static_cast<uint32_t>(engine::Random::Range(1, 99));
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%05u", check);
  Apply(bs, key);
  return prefix + CryptographHelper::Base64ToString(bs);
}

std::string CustomCryptograph::MacroKey() { return engine::Settings::Current().Text("macro_key"); }
std::string CustomCryptograph::ScriptKey() { return engine::Settings::Current().Text("script_key"); }
std::string CustomCryptograph::TableKey() { return engine::Settings::Current().Text("table_key"); }

}  // namespace redoubt
