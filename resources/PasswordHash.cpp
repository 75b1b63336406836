/*
 * Derives a key again from the typed password, using the salt and iteration count in the hash
 * text, and compares it with the stored key; malformed text is turned down before any derivation.
 */
#include "resources/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <string>
#include <vector>

#include "resources/CryptographHelper.h"
#include "resources/FormatError.h"

namespace redoubt {

bool PasswordMatchesHash(std::string_view password, std::string_view hash) {
  std::vector<std::string_view> parts;
  // Empty fields are kept as parts, so a trailing '$' makes five parts and the hash is refused.
  for (size_t start = 0;;) {
    const size_t end = hash.find('$', start);
    parts.push_back(hash.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
  int iterations = 0;
  auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  // Checking `end` refuses a count with trailing characters such as "1000x", where parsing stops
  // at the 'x'.
  if (error != std::errc() || end != parts[1].data() + parts[1].size() || iterations < 1) return false;
  engine::Bytes salt, key;
  try {
    salt = CryptographHelper::Base64ToBinary(parts[2]);
    key = CryptographHelper::Base64ToBinary(parts[3]);
  } catch (const FormatError&) {
    return false;
  }
  // The comparison below reads exactly 32 bytes from the key.
  if (key.size() != 32) return false;
  unsigned char derived[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), sizeof derived, derived) != 1)
    return false;
  return CRYPTO_memcmp(derived, key.data(), sizeof derived) == 0;
}

}  // namespace redoubt
