/*
 * Checks the digests, Base64, AES-CBC and file comparison of CryptographHelper against outside
 * references: published values, md5sum, sha1sum and the openssl command. Inputs come from Pattern,
 * which gives the same bytes on each run, so a mismatch can be repeated. The tests that call tools
 * pass data through files in a temporary folder and need those programs on the machine. Damaged
 * data is expected to throw FormatError, while a wrong key or IV size throws
 * std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "resources/CryptographHelper.h"
#include "resources/FormatError.h"
#include "tests/resources/ToolRunner.h"
#include "tests/testkit/TestKit.h"

namespace redoubt {
namespace {
using tools::HexOf;
using tools::RunTool;

// Byte i is (i * 131 + 17) mod 256, giving 17, 148, 23 and so on. As 131 is odd, any 256 bytes in
// a row hold every value once, so long inputs include zero bytes and bytes above 127.
std::string Pattern(size_t length) {
  std::string s(length, '\0');
  for (size_t i = 0; i < length; ++i) s[i] = static_cast<char>((i * 131 + 17) & 0xFF);
  return s;
}

TEST(CryptographHelper, Md5OfKnownTexts) {
  EXPECT_EQ(CryptographHelper::Md5String(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(CryptographHelper::Md5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(CryptographHelper::Md5Bytes(engine::AsBytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(CryptographHelper::Md5BytesTo32(engine::AsBytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(CryptographHelper, DigestsEqualMd5sumAndSha1sum) {
  testkit::TempDir dir;
  // MD5 and SHA-1 append one marker byte and an 8-byte length, then fill up to 64-byte blocks. 55
  // bytes just fit one block (55 + 1 + 8 = 64), while 56 spill into a second.
  for (size_t length : {0u, 1u, 55u, 56u, 64u, 1000u, 100000u}) {
    const std::string data = Pattern(length);
    testkit::WriteFile(dir / "in", data);
    // The tool prints the digest, then a file name mark; cut keeps the 32 hex digits and ends the
    // line, hence the "\n" added in the comparison below.
    RunTool("md5sum < '" + (dir / "in").string() + "' | cut -c1-32 > '" + (dir / "md5").string() + "'");
    RunTool("sha1sum < '" + (dir / "in").string() + "' | cut -c1-40 > '" + (dir / "sha1").string() + "'");
    EXPECT_EQ(CryptographHelper::Md5Bytes(engine::AsBytes(data)) + "\n", testkit::ReadFile(dir / "md5")) << length;
    EXPECT_EQ(CryptographHelper::Sha1Bytes(engine::AsBytes(data)) + "\n", testkit::ReadFile(dir / "sha1")) << length;
  }
}

TEST(CryptographHelper, Base64RoundTripsAndMatchesTheStandardAlphabet) {
  struct Case {
    // The texts cover input lengths with no, one and two padding signs. FB FF BF splits into the
    // six-bit values 62, 63, 62, 63, the last two signs of the alphabet. Strings with explicit
    // lengths keep their zero bytes, which a plain literal would lose.
    std::string bytes, text;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
               {std::string("\xFB\xFF\xBF", 3), "+/+/"}, {std::string("\0\0", 2), "AAA="}};
  for (const auto& c : cases) {
    EXPECT_EQ(CryptographHelper::Base64ToString(engine::AsBytes(c.bytes)), c.text);
    EXPECT_EQ(engine::ToText(CryptographHelper::Base64ToBinary(c.text)), c.bytes) << c.text;
  }
  EXPECT_EQ(engine::ToText(CryptographHelper::Base64ToBinary("Zm9v\r\nYg==\n")), "foob");  // line breaks skipped
  // The result is the plain Base64 of the first argument; the second leaves no trace in it.
  EXPECT_EQ(CryptographHelper::CrypfString("foob", "ignored"), "Zm9vYg==");
}

TEST(CryptographHelper, BadBase64IsAFormatError) {
  // Covers missing or excess padding, data after padding, a sign outside the alphabet and the "-"
  // of the URL variant, which is not accepted here.
  for (const char* bad : {"Zg", "Zg=", "Zm9", "Z===", "Zg==Zg==", "Zm9v!", "Zm-v", "====", "Zg=a"})
    EXPECT_THROW(CryptographHelper::Base64ToBinary(bad), FormatError) << bad;
}

TEST(CryptographHelper, AesEqualsOpensslEnc) {
  testkit::TempDir dir;
  const std::string iv = Pattern(16);
  for (size_t keySize : {16u, 24u, 32u}) {
    // The key starts 3 bytes into the pattern and the plain text 5 bytes in, so neither begins
    // like the IV. Mixing up the arguments would then change the result.
    std::string key = Pattern(keySize + 3).substr(3);
    const std::string mode = "aes-" + std::to_string(keySize * 8) + "-cbc";
    // Padding adds 1 to 16 bytes, so the lengths sit around a block edge: 15 bytes seal to 16, 16
    // bytes to 32, and empty input still gives one block.
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 1000u}) {
      const std::string plain = Pattern(length + 5).substr(5);
      testkit::WriteFile(dir / "plain", plain);
      RunTool("openssl enc -" + mode + " -K " + HexOf(key) + " -iv " + HexOf(iv) + " -in '" + (dir / "plain").string() +
              "' -out '" + (dir / "sealed").string() + "'");
      const std::string sealed = testkit::ReadFile(dir / "sealed");
      EXPECT_EQ(engine::ToText(CryptographHelper::Encrypt(engine::AsBytes(plain), engine::AsBytes(key), engine::AsBytes(iv))),
                sealed)
          << mode << " " << length;

      // And the other way: what we seal, openssl opens.
      const engine::Bytes ours = CryptographHelper::Encrypt(engine::AsBytes(plain), engine::AsBytes(key), engine::AsBytes(iv));
      testkit::WriteFile(dir / "ours", engine::ToText(ours));
      RunTool("openssl enc -d -" + mode + " -K " + HexOf(key) + " -iv " + HexOf(iv) + " -in '" + (dir / "ours").string() +
              "' -out '" + (dir / "opened").string() + "'");
      EXPECT_EQ(testkit::ReadFile(dir / "opened"), plain);
      EXPECT_EQ(engine::ToText(CryptographHelper::Decrypt(ours, engine::AsBytes(key), engine::AsBytes(iv))), plain);
    }
  }
}

TEST(CryptographHelper, DamagedAesInputIsAFormatError) {
  const std::string key = Pattern(16), iv = Pattern(16);
  const engine::Bytes sealed = CryptographHelper::Encrypt(engine::AsBytes(Pattern(40)), engine::AsBytes(key), engine::AsBytes(iv));
  // 40 bytes take 8 bytes of padding and make three blocks, which the cut at 47 below relies on.
  ASSERT_EQ(sealed.size(), 48u);
  const auto open = [&](engine::ByteView bytes, const std::string& k) {
    return CryptographHelper::Decrypt(bytes, engine::AsBytes(k), engine::AsBytes(iv));
  };
  EXPECT_THROW(open(engine::ByteView(sealed).first(47), key), FormatError);  // not whole blocks
  EXPECT_THROW(open(engine::ByteView{}, key), FormatError);                  // nothing at all
  // A wrong key or damaged last block breaks the padding (checked over many keys: a random last
  // block still has valid padding about once in 256 tries, so the check is on a fixed set).
  int rejected = 0;
  for (int k = 0; k < 16; ++k) {
    std::string wrong = key;
    // k + 1 runs from 1 to 16, so the XOR is never with zero and the key is wrong each time.
    wrong[0] = static_cast<char>(wrong[0] ^ (k + 1));
    try {
      const engine::Bytes plain = open(sealed, wrong);
      // Padding that happens to look valid gets past the check, but the text must still not be the
      // original.
      EXPECT_NE(engine::ToText(plain), Pattern(40));
    } catch (const FormatError&) {
      ++rejected;
    }
  }
  // Leaves room for two such chance passes among the 16 keys.
  EXPECT_GE(rejected, 14);
  engine::Bytes damaged = sealed;
  // One flipped bit scrambles the whole last block on decryption, padding included. Key, IV and
  // text are fixed, so the outcome is the same on every run.
  damaged.back() ^= 0x01;
  EXPECT_THROW(open(damaged, key), FormatError);
}

TEST(CryptographHelper, AesKeyAndIvSizesAreChecked) {
  // One whole block, so Decrypt cannot object to the data length and the bad IV size is what has
  // to be reported.
  const engine::Bytes data(16, 1);
  EXPECT_THROW(CryptographHelper::Encrypt(data, engine::Bytes(15), engine::Bytes(16)), std::invalid_argument);
  EXPECT_THROW(CryptographHelper::Encrypt(data, engine::Bytes(33), engine::Bytes(16)), std::invalid_argument);
  EXPECT_THROW(CryptographHelper::Decrypt(data, engine::Bytes(16), engine::Bytes(8)), std::invalid_argument);
}

TEST(CryptographHelper, CompareFile) {
  testkit::TempDir dir;
  const auto path = [&](const char* name) { return (dir / name).string(); };
  testkit::WriteFile(dir / "a", "same bytes");
  testkit::WriteFile(dir / "b", "same bytes");
  // The last byte alone differs here, and the next file is a strict prefix, so neither a partial
  // comparison nor a length check alone would do.
  testkit::WriteFile(dir / "c", "same bytez");
  testkit::WriteFile(dir / "d", "same byte");
  testkit::WriteFile(dir / "e1", "");
  testkit::WriteFile(dir / "e2", "");
  EXPECT_TRUE(CryptographHelper::CompareFile(path("a"), path("b")));
  EXPECT_FALSE(CryptographHelper::CompareFile(path("a"), path("c")));
  EXPECT_FALSE(CryptographHelper::CompareFile(path("a"), path("d")));
  EXPECT_FALSE(CryptographHelper::CompareFile(path("a"), path("missing")));
  // A file that cannot be read equals nothing, not even itself.
  EXPECT_FALSE(CryptographHelper::CompareFile(path("missing"), path("missing")));
  EXPECT_FALSE(CryptographHelper::CompareFile(path("a"), dir.path().string()));  // a folder is no file
  EXPECT_TRUE(CryptographHelper::CompareFile(path("e1"), path("e2")));

  EXPECT_TRUE(CryptographHelper::CompareFileBytes(engine::AsBytes("same bytes"), path("a")));
  EXPECT_FALSE(CryptographHelper::CompareFileBytes(engine::AsBytes("same bytez"), path("a")));
  EXPECT_FALSE(CryptographHelper::CompareFileBytes(engine::AsBytes("same"), path("a")));
  // Empty bytes do not match a missing file, but they do match an existing empty one, so a failed
  // read must stay distinct from a read of zero bytes.
  EXPECT_FALSE(CryptographHelper::CompareFileBytes(engine::AsBytes(""), path("missing")));
  EXPECT_TRUE(CryptographHelper::CompareFileBytes(engine::AsBytes(""), path("e1")));
}

}  // namespace
}  // namespace redoubt
