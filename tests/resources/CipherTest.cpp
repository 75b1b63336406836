/*
 * Checks a cipher that XORs data with a repeating key, and the forms built on it. The byte form
 * works in place, and applying it twice restores the data. The text form ciphers the UTF-8 bytes
 * and wraps them in Base64, and the checksummed form puts five digits in front of that Base64. The
 * first test compares with a plain XOR written out by hand; later ones build their expected values
 * from the byte form it has proved. The last two look at where the host keys come from and at what
 * scripts can see.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/ClassDecl.h"
#include "engine/Settings.h"
#include "resources/CryptographHelper.h"
#include "resources/CustomCryptograph.h"
#include "resources/FormatError.h"
#include "tests/testkit/TestKit.h"

namespace redoubt {
namespace {

TEST(CustomCryptograph, RepeatsTheKeyOverTheData) {
  // Lengths around the internal block of repeated key periods, so every path of the loop is used.
  for (size_t length : {0u, 1u, 5u, 6u, 7u, 509u, 510u, 511u, 1000u, 4099u}) {
    // Six bytes is a key length with edges to test: the data lengths 5, 6 and 7 surround one
    // period, and 510 is exactly 85 periods. The long key exceeds the short lengths, so just its
    // beginning is used there.
    for (std::string key : {"k", "rdScr6", "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz"}) {
      engine::Bytes data(length);
      for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
      const engine::Bytes plain = data;
      CustomCryptograph::Encrypt(data, key);
      for (size_t i = 0; i < length; ++i)
        ASSERT_EQ(data[i], plain[i] ^ static_cast<uint8_t>(key[i % key.size()])) << length << " " << key << " " << i;
      CustomCryptograph::Decrypt(data, key);
      EXPECT_EQ(data, plain);
    }
  }
}

TEST(CustomCryptograph, OneByteKeyTogglesEveryByte) {
  engine::Bytes data = {0x00, 0xFF, 0x5A};
  CustomCryptograph::Encrypt(data, "\x0F");
  EXPECT_EQ(data, (engine::Bytes{0x0F, 0xF0, 0x55}));
}

TEST(CustomCryptograph, KeyIsItsUtf8Bytes) {
  // XOR with zero leaves the key itself, so the output shows the key bytes in order.
  engine::Bytes data(4, 0);
  CustomCryptograph::Encrypt(data, "\xC3\xA9");  // é: two key bytes
  EXPECT_EQ(data, (engine::Bytes{0xC3, 0xA9, 0xC3, 0xA9}));
}

TEST(CustomCryptograph, EmptyKeyIsRefused) {
  engine::Bytes data = {1, 2, 3};
  EXPECT_THROW(CustomCryptograph::Encrypt(data, ""), std::invalid_argument);
  // The refusal comes before any byte is changed.
  EXPECT_EQ(data, (engine::Bytes{1, 2, 3}));
  EXPECT_THROW(CustomCryptograph::EncryptText("abc", ""), std::invalid_argument);
}

TEST(CustomCryptograph, TextFormIsBase64OfTheCipheredUtf8) {
  // Ends with a character of three UTF-8 bytes, so the round trip covers more than ASCII.
  const std::string text = "{\"__path\":\"/data/mini_sql/v1/gm.dat\",\"name\":\"\xE4\xB8\xAD\"}";
  const std::string sealed = CustomCryptograph::EncryptText(text, "rdTab07");
  engine::Bytes expected = engine::ToBytes(text);
  CustomCryptograph::Encrypt(expected, "rdTab07");
  EXPECT_EQ(sealed, CryptographHelper::Base64ToString(expected));
  EXPECT_EQ(CustomCryptograph::DecryptText(sealed, "rdTab07"), text);
  EXPECT_EQ(CustomCryptograph::EncryptLua(text, "k"), CustomCryptograph::EncryptText(text, "k"));
  EXPECT_EQ(CustomCryptograph::DecryptLua(CustomCryptograph::EncryptLua(text, "k"), "k"), text);
}

TEST(CustomCryptograph, DecryptingDamagedTextFails) {
  EXPECT_THROW(CustomCryptograph::DecryptText("not base64!", "key"), FormatError);
  // "QUJD" is already a complete group of four, so the extra "=" makes the length invalid.
  EXPECT_THROW(CustomCryptograph::DecryptText("QUJD=", "key"), FormatError);
  // Well-formed Base64 that deciphers to bytes that are not UTF-8: those become U+FFFD.
  engine::Bytes bytes = {0xFF, 'a'};
  CustomCryptograph::Encrypt(bytes, "z");
  // 0xFF can't occur in UTF-8 and is replaced, while the "a" after it survives. The literal is
  // split because "a" is a hex digit and would otherwise be read as part of \xBD.
  EXPECT_EQ(CustomCryptograph::DecryptText(CryptographHelper::Base64ToString(bytes), "z"), "\xEF\xBF\xBD" "a");
}

TEST(CustomCryptograph, EncryptBytesPrefixesAChecksum) {
  std::set<int> randomParts;
  // Fixed seeds make the run repeatable, and 400 of them are enough to bring up both ends of the
  // random range, 1 and 98.
  for (int seed = 0; seed < 400; ++seed) {
    engine::Random::InitState(static_cast<uint32_t>(seed));
    engine::Bytes abc = engine::ToBytes("abc");  // sum 294
    const std::string sealed = CustomCryptograph::EncryptBytes(abc, "key");
    ASSERT_EQ(sealed.size(), 5u + 4u);
    const int prefix = std::stoi(sealed.substr(0, 5));
    // The prefix is the byte sum modulo 1000, times 100, plus the random part: 97 + 98 + 99 = 294
    // gives 29401 to 29498.
    EXPECT_GE(prefix, 29401);
    EXPECT_LE(prefix, 29498);
    randomParts.insert(prefix % 100);
    engine::Bytes expected = engine::ToBytes("abc");
    CustomCryptograph::Encrypt(expected, "key");
    EXPECT_EQ(abc, expected);  // ciphered in place on the way
    EXPECT_EQ(sealed.substr(5), CryptographHelper::Base64ToString(expected));
    // What a receiver does: decipher and compare the byte sum with the prefix.
    engine::Bytes back = CryptographHelper::Base64ToBinary(sealed.substr(5));
    CustomCryptograph::Decrypt(back, "key");
    int sum = 0;
    for (uint8_t b : back) sum += b;
    // Dividing by 100 drops the random part: 29437 / 100 = 294.
    EXPECT_EQ(sum % 1000, prefix / 100);
  }
  // A std::set is sorted, so its first and last elements are the smallest and largest random parts
  // seen.
  EXPECT_EQ(*randomParts.begin(), 1);
  EXPECT_EQ(*randomParts.rbegin(), 98);
}

TEST(CustomCryptograph, EncryptBytesOfNothingIsAPrefixAlone) {
  engine::Bytes none;
  const std::string sealed = CustomCryptograph::EncryptBytes(none, "key");
  ASSERT_EQ(sealed.size(), 5u);
  // The sum is 0, so the prefix runs from 00001 to 00098, padded with zeros to keep five digits.
  EXPECT_EQ(sealed.substr(0, 3), "000");
  EXPECT_GE(std::stoi(sealed), 1);
  EXPECT_LE(std::stoi(sealed), 98);
}

TEST(CustomCryptograph, HostKeysComeFromTheSettings) {
  testkit::UseDevSettings();
  EXPECT_EQ(CustomCryptograph::MacroKey(), engine::Settings::Current().Text("macro_key"));
  EXPECT_EQ(CustomCryptograph::ScriptKey(), engine::Settings::Current().Text("script_key"));
  EXPECT_EQ(CustomCryptograph::TableKey(), engine::Settings::Current().Text("table_key"));
  // The lengths are checked as well, because a missing setting read as empty on both sides would
  // pass the comparisons above.
  EXPECT_EQ(CustomCryptograph::MacroKey().size(), 9u);
  EXPECT_EQ(CustomCryptograph::ScriptKey().size(), 6u);
  EXPECT_EQ(CustomCryptograph::TableKey().size(), 7u);
}

TEST(ScriptView, CipherDeclaresBothFormsUnderOneName) {
  std::vector<std::pair<std::string, std::string>> members;
  for (const auto& m : engine::ClassDescriber::Describe(CustomCryptograph::StaticClass()))
    members.emplace_back(m.kind, m.name);
  // Compares the whole list in order, so adding, removing or moving a script member changes the
  // result. An overloaded name appears once, with the kind "overloads".
  EXPECT_EQ(members, (std::vector<std::pair<std::string, std::string>>{{"overloads", "Encrypt"},
                                                                        {"overloads", "Decrypt"},
                                                                        {"function", "EncryptLua"},
                                                                        {"function", "DecryptLua"},
                                                                        {"function", "EncryptBytes"}}));
}

}  // namespace
}  // namespace redoubt
