/*
 * Signs manifests with Ed25519 through OpenSSL and checks those signatures. Signer and checker
 * both work on the bytes that Payload builds from a manifest, so the two sides must build them
 * identically. The private key comes in as PEM, while public keys and signatures travel as Base64
 * text. Signing and key derivation throw on failure; the checks return false and give a reason if
 * the caller asked for one.
 */
#include "resources/ManifestSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

#include "engine/SerializedAsset.h"
#include "engine/Settings.h"
#include "resources/AppConfig.h"
#include "resources/CryptographHelper.h"
#include "resources/FormatError.h"

namespace redoubt {
namespace {

// This prefix ties a signature to manifests: one made with the same key over bare JSON does not
// verify here. Changing even one character invalidates every signature already made.
constexpr std::string_view kDomain = "redoubt-manifest-signature-v1\n";
// Raw Ed25519 sizes in bytes; as padded Base64 they come to 44 characters for a key and 88 for a
// signature.
constexpr size_t kKeySize = 32;
constexpr size_t kSignatureSize = 64;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Key ReadPrivateKey(std::string_view pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
  // PEM can hold other key types, so an RSA key parses without error and is turned away only by
  // this test.
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
    throw std::runtime_error("the signing key is not an Ed25519 private key in PEM form");
  return key;
}

// Only malformed text becomes false; other exceptions pass through to the caller.
bool DecodeBase64(std::string_view text, engine::Bytes& out) {
  try {
    out = CryptographHelper::Base64ToBinary(text);
    return true;
  } catch (const FormatError&) {
    return false;
  }
}

}  // namespace

std::string ManifestSignature::AssetName() { return AppConfig::configAssetName + ".sig"; }

// The signature covers the JSON text, so a change in how ToJson orders or formats fields breaks
// existing signatures even when the manifest's values are the same.
engine::Bytes ManifestSignature::Payload(const AppConfig& manifest) {
  engine::Bytes payload = engine::ToBytes(kDomain);
  const std::string document = engine::SerializedAsset::ToJson(manifest);
  payload.insert(payload.end(), document.begin(), document.end());
  return payload;
}

std::string ManifestSignature::Sign(engine::ByteView payload, std::string_view privateKeyPem) {
  Key key = ReadPrivateKey(privateKeyPem);
  DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char signature[kSignatureSize];
  size_t length = sizeof signature;
  // The digest argument is null because Ed25519 does its own hashing, and it signs the whole
  // message in one call instead of in updates. `length` goes in as the buffer size and comes back
  // as the bytes written.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature, &length, payload.data(), payload.size()) != 1 || length != kSignatureSize)
    throw std::runtime_error("signing the manifest failed");
  return CryptographHelper::Base64ToString(engine::ByteView(signature, length));
}

// The result has the form Verify expects for its public key, so it can serve as the value of the
// setting "manifest_public_key".
std::string ManifestSignature::PublicKeyOf(std::string_view privateKeyPem) {
  Key key = ReadPrivateKey(privateKeyPem);
  unsigned char raw[kKeySize];
  size_t length = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != kKeySize)
    throw std::runtime_error("the signing key has no Ed25519 public key");
  return CryptographHelper::Base64ToString(engine::ByteView(raw, length));
}

bool ManifestSignature::Verify(engine::ByteView payload, std::string_view signatureBase64,
                               std::string_view publicKeyBase64, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  engine::Bytes rawKey, signature;
  // Lengths are tested after decoding, so a well-formed Base64 text of 31 bytes is refused just
  // like broken text.
  if (!DecodeBase64(publicKeyBase64, rawKey) || rawKey.size() != kKeySize)
    return fail("the manifest public key is not the Base64 of 32 bytes");
  if (!DecodeBase64(signatureBase64, signature) || signature.size() != kSignatureSize)
    return fail("the manifest signature is not the Base64 of 64 bytes");
  Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, rawKey.data(), rawKey.size()), EVP_PKEY_free);
  if (!key) return fail("the manifest public key is not an Ed25519 key");
  DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return fail("the signature check could not start");
  // OpenSSL returns 1 for a match, 0 for a mismatch and possibly a negative value for other
  // errors. The comparison must stay with 1, since a plain truth test would take a negative result
  // as success.
  if (EVP_DigestVerify(context.get(), signature.data(), signature.size(), payload.data(), payload.size()) != 1)
    return fail("the manifest signature does not match its contents and key");
  return true;
}

bool ManifestSignature::VerifyWithSettings(engine::ByteView payload, std::string_view signatureBase64,
                                           std::string* error) {
  // HasCurrent is asked first so that Current is not called without settings. A missing key makes
  // the check fail; it is not a way to skip it.
  if (!engine::Settings::HasCurrent() || !engine::Settings::Current().Has("manifest_public_key")) {
    if (error) *error = "the setting \"manifest_public_key\" is missing";
    return false;
  }
  return Verify(payload, signatureBase64, engine::Settings::Current().Text("manifest_public_key"), error);
}

}  // namespace redoubt
