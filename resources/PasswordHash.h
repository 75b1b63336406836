// Checks a typed password against a salted hash of the form
// "pbkdf2-sha256$<iterations>$<salt>$<key>" (salt and 32-byte key in Base64; docs/settings.md), so
// the password itself is never kept in the build.
#pragma once

#include <string_view>

namespace redoubt {

// Whether `password` derives the hash's key; false for a hash that does not have the form. The key is
// compared in constant time.
bool PasswordMatchesHash(std::string_view password, std::string_view hash);

}  // namespace redoubt
