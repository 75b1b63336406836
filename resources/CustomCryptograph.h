// The repeating-key cipher that protects script files, the macro script and local tables:
// b[i] ^= key[i mod m] over the key's UTF-8 bytes. Enciphering and deciphering are one operation.
// An empty key is refused (std::invalid_argument).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/Bytes.h"
#include "engine/ClassDecl.h"

namespace redoubt {

class CustomCryptograph {
  REDOUBT_PLAIN_CLASS(CustomCryptograph)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template overloads<&Self::Encrypt, &Self::EncryptText>("Encrypt");
    d.template overloads<&Self::Decrypt, &Self::DecryptText>("Decrypt");
    d.template function<&Self::EncryptLua>("EncryptLua");
    d.template function<&Self::DecryptLua>("DecryptLua");
    d.template function<&Self::EncryptBytes>("EncryptBytes");
  }

  // In place, on a byte array.
  static void Encrypt(engine::Bytes& bs, std::string_view key);
  static void Decrypt(engine::Bytes& orgStrb, std::string_view key);
  // Text forms (scripts' Encrypt(s, key) / Decrypt(s, key)): Base64 of the ciphered UTF-8 bytes, and
  // back. Decrypting bad Base64 throws FormatError; bytes that are not UTF-8 become U+FFFD.
  static std::string EncryptText(std::string_view s, std::string_view key);
  static std::string DecryptText(std::string_view s, std::string_view key);
  static std::string EncryptLua(std::string_view s, std::string_view key) { return EncryptText(s, key); }
  static std::string DecryptLua(std::string_view s, std::string_view key) { return DecryptText(s, key); }

  // A five-digit check prefix, (sum of the plain bytes mod 1000) × 100 + a random 1..98, then the
  // Base64 of the bytes, which are ciphered in place on the way.
  static std::string EncryptBytes(engine::Bytes& bs, std::string_view key);

  // Host-only: the cipher on any buffer.
  static void Apply(std::span<uint8_t> data, std::string_view key);

  // Host-only: the keys of the host's own files, from the settings. Never shown to scripts or logged.
  static std::string MacroKey();   // "macro.bytes"
  static std::string ScriptKey();  // every script file
  static std::string TableKey();   // local table files
};

}  // namespace redoubt
