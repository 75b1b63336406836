/*
 * Checks gzip compression and decompression by LuaZipHelper, against itself and against the gzip
 * program. Texts made by ScriptLike pass through the Zip and Unzip wrappers, which turn strings
 * into byte buffers and back, so a test can compare plain strings. Good streams must come back
 * unchanged, while cut or damaged ones must raise FormatError. The file tests work in a temporary
 * folder and need a shell with gzip on its path.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/Log.h"
#include "resources/FormatError.h"
#include "resources/LuaZipHelper.h"
#include "tests/resources/ToolRunner.h"
#include "tests/testkit/TestKit.h"

namespace redoubt {
namespace {
using tools::RunTool;

// Text that compresses like a script: repeated words, some noise.
std::string ScriptLike(size_t length, uint32_t seed = 7) {
  static const char* words[] = {"local ", "function ", "end\n", "return ", "self.", "if ", "then ", "= ", "nil ",
                                "Packet", "(", ")", ", ", "\"text\"", "\n"};
  // The sequence of mt19937 is fixed by the C++ standard, so one seed gives the same text in each
  // run and a failure can be repeated.
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < length) {
    s += words[rng() % std::size(words)];
    if (rng() % 5 == 0) s += std::to_string(rng() % 100000);
  }
  // The last word or number may overshoot, so the text is cut to the exact length. For length 0
  // the loop never runs and the result is empty.
  s.resize(length);
  return s;
}

std::string Zip(const std::string& plain) { return engine::ToText(LuaZipHelper::GetCompressBytes(engine::AsBytes(plain))); }
std::string Unzip(const std::string& zipped) { return engine::ToText(LuaZipHelper::GetDecompressBytes(engine::AsBytes(zipped))); }

TEST(LuaZipHelper, RoundTrips) {
  std::string random(70000, '\0');
  std::mt19937 rng(1);
  // The cast keeps the low 8 bits of each number. Such noise hardly compresses, and 70000 bytes is
  // more than the 65535 that one stored deflate block can hold.
  for (char& c : random) c = static_cast<char>(rng());
  for (const std::string& plain : {std::string(), std::string("a"), ScriptLike(4095), ScriptLike(4097), ScriptLike(300000), random}) {
    const std::string zipped = Zip(plain);
    // A gzip member has a 10-byte fixed header and an 8-byte trailer, so even empty input gives at
    // least 18 bytes. ASSERT also guards the two index reads below.
    ASSERT_GE(zipped.size(), 18u);
    EXPECT_EQ(static_cast<uint8_t>(zipped[0]), 0x1F);
    EXPECT_EQ(static_cast<uint8_t>(zipped[1]), 0x8B);
    EXPECT_EQ(Unzip(zipped), plain) << plain.size();
    EXPECT_EQ(engine::ToText(LuaZipHelper::UnZipOneFile(engine::AsBytes(zipped))), plain);
  }
}

TEST(LuaZipHelper, AgreesWithTheGzipProgram) {
  testkit::TempDir dir;
  const auto file = [&](const char* name) { return "'" + (dir / name).string() + "'"; };
  // The length doubles as the seed, so the three texts differ in content as well as size. Length 0
  // covers an empty file in both directions.
  for (size_t length : {0u, 10u, 200000u}) {
    const std::string plain = ScriptLike(length, static_cast<uint32_t>(length));
    testkit::WriteFile(dir / "ours.gz", Zip(plain));
    RunTool("gzip -d -c " + file("ours.gz") + " > " + file("ours.out"));
    EXPECT_EQ(testkit::ReadFile(dir / "ours.out"), plain);

    testkit::WriteFile(dir / "plain", plain);
    for (const char* level : {"-1", "-6", "-9"}) {
      RunTool(std::string("gzip ") + level + " -c " + file("plain") + " > " + file("theirs.gz"));
      EXPECT_EQ(Unzip(testkit::ReadFile(dir / "theirs.gz")), plain) << level;
    }
    // gzip with a file name in the header, and two members back to back (as `cat a.gz b.gz` makes).
    RunTool("gzip -N -c " + file("plain") + " > " + file("named.gz") + " && cat " + file("named.gz") + " " +
            file("named.gz") + " > " + file("twice.gz"));
    EXPECT_EQ(Unzip(testkit::ReadFile(dir / "named.gz")), plain);
    // Members placed back to back unpack to their joined contents, so a decoder that stopped after
    // the first trailer would return only half of this.
    EXPECT_EQ(Unzip(testkit::ReadFile(dir / "twice.gz")), plain + plain);
  }
}

TEST(LuaZipHelper, TruncatedStreamsAreRejected) {
  const std::string zipped = Zip(ScriptLike(20000));
  for (size_t keep : {size_t{0}, size_t{1}, size_t{9}, size_t{10}, zipped.size() / 2, zipped.size() - 8, zipped.size() - 4,
                      zipped.size() - 1}) {
    // The cuts leave nothing, part of the magic bytes, one byte less than the fixed header, the
    // bare header, half the stream, no trailer, a trailer without its length field, and a trailer
    // one byte short.
    EXPECT_THROW(Unzip(zipped.substr(0, keep)), FormatError) << "kept " << keep << " of " << zipped.size();
  }
}

TEST(LuaZipHelper, CorruptStreamsAreRejected) {
  const std::string plain = ScriptLike(20000);
  const std::string zipped = Zip(plain);
  EXPECT_THROW(Unzip("plain text, not gzip"), FormatError);
  // The stream before the extra text is complete, so bytes after a trailer are accepted only if
  // they form another member.
  EXPECT_THROW(Unzip(zipped + "trailing garbage"), FormatError);
  // Any flipped bit is caught: by the deflate decoder, the CRC-32 or the length in the trailer.
  for (size_t at : {size_t{0}, size_t{3}, size_t{12}, zipped.size() / 3, zipped.size() - 6, zipped.size() - 2}) {
    std::string damaged = zipped;
    // Flips one bit. Counted from the end, offset 6 lies in the CRC-32 (bytes 8 to 5) and offset 2
    // in the length field (bytes 4 to 1).
    damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
    try {
      EXPECT_NE(Unzip(damaged), plain) << "flip at " << at;
      // Reached only if Unzip returned, which is a failure whatever the text was. An exception of
      // another type is not caught here and fails the test too.
      ADD_FAILURE() << "damage at " << at << " was not detected";
    } catch (const FormatError&) {
    }
  }
}

TEST(LuaZipHelper, ZipFileWritesWhatGzipReads) {
  testkit::TempDir dir;
  const std::string plain = ScriptLike(50000);
  testkit::WriteFile(dir / "in.lua", plain);
  // The target exists beforehand, so ZipFile has to replace it rather than append to it or refuse.
  testkit::WriteFile(dir / "out.gz", "old contents");
  EXPECT_TRUE(LuaZipHelper::ZipFile((dir / "in.lua").string(), (dir / "out.gz").string()));
  RunTool("gzip -d -c '" + (dir / "out.gz").string() + "' > '" + (dir / "back").string() + "'");
  EXPECT_EQ(testkit::ReadFile(dir / "back"), plain);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.gz.tmp"));
}

TEST(LuaZipHelper, ZipFileOfAMissingFileFailsAndKeepsTheTarget) {
  testkit::TempDir dir;
  testkit::WriteFile(dir / "out.gz", "old contents");
  engine::LogCapture log;
  EXPECT_FALSE(LuaZipHelper::ZipFile((dir / "missing").string(), (dir / "out.gz").string()));
  EXPECT_EQ(testkit::ReadFile(dir / "out.gz"), "old contents");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ZipFile failed"));
}

}  // namespace
}  // namespace redoubt
