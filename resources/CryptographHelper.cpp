/*
 * Digests, Base64 and AES go through OpenSSL's EVP calls, and files are compared by size first and
 * by bytes second. The in-memory digests share one helper, and both AES directions share another
 * that checks key, IV and input sizes before the cipher runs. Damaged input ends in FormatError,
 * misuse or a failing library call in other standard exceptions, while an unreadable file gives an
 * empty string or false. No state outlives a call.
 */
#include "resources/CryptographHelper.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/Hex.h"
#include "resources/FormatError.h"

namespace redoubt {
namespace {
namespace fs = std::filesystem;

// The buffer has room for the largest digest OpenSSL offers; `length` is what the chosen one
// filled, 16 bytes for MD5 (32 hex digits) and 20 for SHA-1 (40 digits).
std::string Digest(const EVP_MD* md, engine::ByteView data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, md, nullptr) != 1)
    throw std::runtime_error("digest computation failed");
  return CryptographHelper::ToHex({digest, length});
}

bool IsBase64Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsBase64Digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The sizes are checked here because OpenSSL gets bare pointers and would read past the end of a
// short key or IV.
const EVP_CIPHER* AesCbc(engine::ByteView key, engine::ByteView iv) {
  if (iv.size() != 16) throw std::invalid_argument("AES IV must be 16 bytes, not " + std::to_string(iv.size()));
  switch (key.size()) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: throw std::invalid_argument("AES key must be 16, 24 or 32 bytes, not " + std::to_string(key.size()));
  }
}

// OpenSSL takes and returns lengths as int. The 32 bytes held back leave room for the padding
// block, so the output's length fits too.
int ToInt(size_t n) {
  if (n > static_cast<size_t>(INT32_MAX - 32)) throw std::length_error("AES input too large");
  return static_cast<int>(n);
}

engine::Bytes RunCipher(bool encrypt, engine::ByteView input, engine::ByteView key, engine::ByteView iv) {
  const EVP_CIPHER* cipher = AesCbc(key, iv);
  // Plain text may have any length, even zero. Cipher text may not: padding adds 1 to 16 bytes, so
  // there is at least one whole block.
  if (!encrypt && (input.empty() || input.size() % 16 != 0))
    throw FormatError("AES cipher text must be a non-empty multiple of 16 bytes, not " + std::to_string(input.size()));
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    throw std::runtime_error("AES set-up failed");
  // Room for one block more than the input: 16 plain bytes become 32, 17 also become 32, and none
  // become 16.
  engine::Bytes out(input.size() + 16);
  int written = 0, last = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), ToInt(input.size())) != 1)
    throw std::runtime_error("AES failed");
  // This writes the last padded block when enciphering, and checks and strips the padding when
  // deciphering.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1)
    throw FormatError("AES cipher text has bad padding (wrong key, IV or damaged data)");
  out.resize(static_cast<size_t>(written) + static_cast<size_t>(last));
  return out;
}

// Whole-file read; false when `path` is not a readable regular file.
bool ReadWhole(std::string_view path, engine::Bytes& out) {
  std::error_code ec;
  const fs::path file(path);
  if (!fs::is_regular_file(file, ec)) return false;
  const auto size = fs::file_size(file, ec);
  if (ec) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.resize(size);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
  // A file that shrank after its size was taken gives fewer bytes and counts as unreadable.
  return in.gcount() == static_cast<std::streamsize>(size);
}
}  // namespace

std::string CryptographHelper::ToHex(engine::ByteView digest) { return engine::HexOf(digest); }

std::string CryptographHelper::Md5File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return {};
  std::vector<char> block(1 << 20);
  // A short last block ends the loop by setting the stream's fail state, yet its bytes still have
  // to be hashed, so gcount decides and not the stream. Only bad() then tells a read error from
  // the normal end.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), block.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  return ToHex({digest, length});
}

std::string CryptographHelper::Md5String(std::string_view source) { return Digest(EVP_md5(), engine::AsBytes(source)); }
std::string CryptographHelper::Md5Bytes(engine::ByteView inputs) { return Digest(EVP_md5(), inputs); }
std::string CryptographHelper::Sha1Bytes(engine::ByteView inputs) { return Digest(EVP_sha1(), inputs); }

std::string CryptographHelper::Base64ToString(engine::ByteView src) {
  // Every three bytes begun give four digits, plus one place for the NUL that OpenSSL appends: 4
  // bytes need 9 places and are cut back to 8 digits.
  std::string text(4 * ((src.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), src.data(), ToInt(src.size()));
  text.resize(static_cast<size_t>(n));
  return text;
}

engine::Bytes CryptographHelper::Base64ToBinary(std::string_view src) {
  std::string clean;
  clean.reserve(src.size());
  size_t padding = 0;
  for (size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if (IsBase64Space(c)) continue;
    // Padding may only stand at the end: once one "=" is counted, a further digit throws, while
    // white space is still skipped.
    if (c == '=') {
      ++padding;
    } else if (!IsBase64Digit(c) || padding > 0) {
      throw FormatError(padding > 0 ? "Base64 text continues after its padding"
                                    : "Base64 text has an invalid character at position " + std::to_string(i));
    }
    clean.push_back(c);
  }
  if (clean.size() % 4 != 0 || padding > 2)
    throw FormatError("Base64 text has a wrong length or padding (" + std::to_string(clean.size()) + " digits)");
  engine::Bytes out(clean.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()), ToInt(clean.size()));
  if (n < 0) throw FormatError("Base64 text cannot be decoded");
  // OpenSSL decodes padding as zero bytes and counts them: "QQ==" gives 3 bytes, and taking off
  // the 2 leaves the single byte "A".
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

std::string CryptographHelper::CrypfString(std::string_view source, std::string_view) {
  return Base64ToString(engine::AsBytes(source));
}

engine::Bytes CryptographHelper::Encrypt(engine::ByteView PlainBytes, engine::ByteView Key, engine::ByteView IV) {
  return RunCipher(true, PlainBytes, Key, IV);
}

engine::Bytes CryptographHelper::Decrypt(engine::ByteView encryptedBytes, engine::ByteView Key, engine::ByteView IV) {
  return RunCipher(false, encryptedBytes, Key, IV);
}

// Two missing files do not count as equal. Files of different sizes are told apart without reading
// either.
bool CryptographHelper::CompareFile(std::string_view a, std::string_view b) {
  std::error_code ea, eb;
  const auto sizeA = fs::file_size(fs::path(a), ea), sizeB = fs::file_size(fs::path(b), eb);
  if (ea || eb || sizeA != sizeB) return false;
  engine::Bytes bytesA;
  return ReadWhole(a, bytesA) && CompareFileBytes(bytesA, b);
}

bool CryptographHelper::CompareFileBytes(engine::ByteView aa, std::string_view b) {
  std::error_code ec;
  const auto size = fs::file_size(fs::path(b), ec);
  if (ec || size != aa.size()) return false;
  engine::Bytes bytesB;
  return ReadWhole(b, bytesB) && std::equal(aa.begin(), aa.end(), bytesB.begin());
}

}  // namespace redoubt
