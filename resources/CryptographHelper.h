// Digests, Base64, AES and byte-exact file comparison, all from OpenSSL.
//
// Digest texts are 32 (MD5) or 40 (SHA-1) lowercase hex digits. AES is CBC with PKCS#7 padding; the
// key is 16, 24 or 32 bytes and picks the key size, the IV is 16 bytes. Stateless and thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "engine/Bytes.h"
#include "engine/ClassDecl.h"

namespace redoubt {

class CryptographHelper {
  REDOUBT_PLAIN_CLASS(CryptographHelper)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::Md5String>("Md5String");
    d.template function<&Self::Md5Bytes>("Md5Bytes");
    d.template function<&Self::Md5BytesTo32>("Md5BytesTo32");
    d.template function<&Self::Base64ToString>("Base64ToString");
    d.template function<&Self::Base64ToBinary>("Base64ToBinary");
    d.template function<&Self::CrypfString>("CrypfString");
    d.template function<&Self::Encrypt>("Encrypt");
    d.template function<&Self::Decrypt>("Decrypt");
    d.template overloads<&Self::CompareFile, &Self::CompareFileBytes>("CompareFile");
  }

  static std::string Md5String(std::string_view source);  // of the UTF-8 bytes
  static std::string Md5Bytes(engine::ByteView inputs);
  static std::string Md5BytesTo32(engine::ByteView inputs) { return Md5Bytes(inputs); }
  static std::string Sha1Bytes(engine::ByteView inputs);  // host-only
  // Host-only: the MD5 of a file, read in blocks so that a large bundle is never held whole; empty
  // when the file cannot be read.
  static std::string Md5File(const std::string& path);
  // Host-only: lowercase hex of a digest.
  static std::string ToHex(engine::ByteView digest);

  // Standard alphabet with padding. Decoding skips white space and throws FormatError on anything
  // else that is not Base64.
  static std::string Base64ToString(engine::ByteView src);
  static engine::Bytes Base64ToBinary(std::string_view src);
  // Base64 of the UTF-8 bytes of `source`; `key` is not used.
  static std::string CrypfString(std::string_view source, std::string_view key);

  // A key or IV of a wrong size throws std::invalid_argument; cipher text of a wrong length or with
  // bad padding throws FormatError.
  static engine::Bytes Encrypt(engine::ByteView PlainBytes, engine::ByteView Key, engine::ByteView IV);
  static engine::Bytes Decrypt(engine::ByteView encryptedBytes, engine::ByteView Key, engine::ByteView IV);

  // Whether both files exist and hold the same bytes.
  static bool CompareFile(std::string_view a, std::string_view b);
  // Whether the file `b` exists and holds exactly the bytes `aa`.
  static bool CompareFileBytes(engine::ByteView aa, std::string_view b);
};

}  // namespace redoubt
