// Ed25519 signatures of the build manifest, so that hot-updated scripts and bundles are authentic.
//
// The content tools sign the manifest's canonical document (its serialised-asset JSON, as the host
// reads it back) with a private key kept outside the package; the signature travels beside the
// manifest in the same bundle, as the text asset "<configAssetName>.sig" holding the Base64 of the
// 64 signature bytes. The host checks it against the public key of the setting
// "manifest_public_key" (Base64 of the 32 raw key bytes). See docs/manifest-signing.md.
//
// Stateless and thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "engine/Bytes.h"

namespace redoubt {

class AppConfig;

class ManifestSignature {
 public:
  // The name of the signature asset inside the manifest bundle.
  static std::string AssetName();
  // What is signed: a fixed domain prefix, then the manifest's canonical document.
  static engine::Bytes Payload(const AppConfig& manifest);

  // Base64 signature of `payload` with the PEM (PKCS#8) Ed25519 private key; throws
  // std::runtime_error when the key is no Ed25519 private key.
  static std::string Sign(engine::ByteView payload, std::string_view privateKeyPem);
  // Base64 of the raw public key that belongs to a PEM private key (for the settings file).
  static std::string PublicKeyOf(std::string_view privateKeyPem);

  // Whether `signatureBase64` is a valid signature of `payload` by `publicKeyBase64`. On false,
  // `error` says why (bad key, bad encoding, or a signature that does not verify).
  static bool Verify(engine::ByteView payload, std::string_view signatureBase64, std::string_view publicKeyBase64,
                     std::string* error = nullptr);
  // The same against the key of the current settings; false when the setting is missing.
  static bool VerifyWithSettings(engine::ByteView payload, std::string_view signatureBase64,
                                 std::string* error = nullptr);
};

}  // namespace redoubt
