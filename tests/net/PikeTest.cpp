/*
 * Checks a stream cipher from its smallest steps up to whole keystreams, partly against a Python
 * reference run as a child process. A seed xored with a mask drives a shift register that fills
 * three lagged-add rings; the rings step according to their carries, and their words are xored
 * into 4096-byte blocks that ctx_encode uses up byte by byte. Encoding advances the context, so
 * tests that compare two runs give each run its own context with the same seed and mask. The
 * parameterised suite at the end rebuilds blocks through addikey_next and compares the stored
 * state as well as the output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <sstream>

#include "engine/Bytes.h"
#include "engine/Settings.h"
#include "net/Pike.h"
#include "tests/testkit/TestKit.h"

namespace redoubt {
namespace {

std::unique_ptr<Pike::Ctx> Seeded(uint32_t seed, uint32_t mask) {
  auto ctx = std::make_unique<Pike::Ctx>();
  Pike::ctx_init(seed, *ctx, mask);
  return ctx;
}

std::string Hex(const engine::Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0xF]);
  }
  return hex;
}

// The keystream of the plain reference implementation, one hex line per call length.
std::vector<std::string> ReferenceKeystream(uint32_t seed, uint32_t mask, const std::vector<int>& calls) {
  std::string command = "python3 '" + (testkit::SourceDir() / "tests/net/pike_reference.py").string() + "' " +
                        std::to_string(seed) + " " + std::to_string(mask);
  for (int n : calls) command += " " + std::to_string(n);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char chunk[65536];
  // If popen fails or python3 prints nothing, the result is an empty list, which the caller
  // detects by comparing the line count with the call count.
  for (size_t n; pipe && (n = fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) output.append(chunk, n);
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Pike, LinearityStepsTheShiftRegister) {
  // The word moves right by one and the tapped bits decide the new top bit. For 0x41, bits 0 and 6
  // cancel, so the result is just 0x41 >> 1 = 0x20; for 1, the single tap sets bit 31.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 0}, {1, 0x80000000u}, {0x80000000u, 0xC0000000u}, {0xFFFFFFFFu, 0x7FFFFFFFu}, {0x41, 0x20}};
  for (auto [in, out] : cases) {
    uint32_t code = in;
    Pike::linearity(code);
    EXPECT_EQ(code, out) << std::hex << in;
  }
}

TEST(Pike, InitMasksTheSeedAndFillsTheRings) {
  const auto ctx = Seeded(0x12345678u, 0x9E3779B9u);
  EXPECT_EQ(ctx->sd, 0x12345678u ^ 0x9E3779B9u);
  // An index equal to the block size means that the block is used up, so the first encoded byte
  // will trigger the making of a block.
  EXPECT_EQ(ctx->index, 4096);
  const int lags[3][2] = {{55, 24}, {57, 7}, {58, 19}};
  for (int g = 0; g < 3; ++g) {
    const Pike::AddiKey& key = ctx->addikey[g];
    EXPECT_EQ(key.dis1, lags[g][0]);
    EXPECT_EQ(key.dis2, lags[g][1]);
    // The position starts on the last slot so that the first step wraps round to slot 0.
    EXPECT_EQ(key.index, 63);
    EXPECT_EQ(key.carry, 0);
    uint32_t t = key.sd;
    for (int k = 0; k < 32; ++k) Pike::linearity(t);
    EXPECT_EQ(key.buffer[0], t);
  }
  uint32_t s = ctx->sd;
  Pike::linearity(s);
  EXPECT_EQ(ctx->addikey[0].sd, s);
}

TEST(Pike, InitTakesTheMaskFromTheSettings) {
  testkit::UseDevSettings();
  EXPECT_EQ(Pike::GENIUS_NUMBER(), engine::Settings::Current().UInt32("genius_number"));
  Pike::Ctx fromSettings;
  Pike::ctx_init(77, fromSettings);
  EXPECT_EQ(fromSettings.sd, 77u ^ Pike::GENIUS_NUMBER());
}

TEST(Pike, AddikeyNextAddsTheLaggedWords) {
  Pike::AddiKey g;
  g.dis1 = 55;
  g.dis2 = 24;
  g.index = 63;
  // The step moves to slot 0 and reads 55 and 24 places back, slots 9 and 40. 0xFFFFFFF0 + 0x20
  // overflows 32 bits, leaving 0x10 and a carry of 1.
  g.buffer[(64 - 55) & 63] = 0xFFFFFFF0u;
  g.buffer[(64 - 24) & 63] = 0x20;
  Pike::addikey_next(g);
  EXPECT_EQ(g.index, 0);
  EXPECT_EQ(g.buffer[0], 0x10u);
  EXPECT_EQ(g.carry, 1);
  Pike::addikey_next(g);
  EXPECT_EQ(g.index, 1);
  // The second sum has no overflow, so the carry describes the latest addition and does not stick.
  EXPECT_EQ(g.carry, 0);
}

TEST(Pike, EmptyCallsTouchNothing) {
  const auto ctx = Seeded(5, 6);
  uint8_t byte = 0x42;
  Pike::ctx_encode(*ctx, &byte, 0);
  Pike::ctx_encode(*ctx, &byte, -3);
  Pike::ctx_encode(*ctx, nullptr, 10);
  EXPECT_EQ(byte, 0x42);
  EXPECT_EQ(ctx->index, 4096);  // no block was made
  const auto fresh = Seeded(5, 6);
  EXPECT_EQ(std::memcmp(ctx.get(), fresh.get(), sizeof(Pike::Ctx)), 0);
}

TEST(Pike, BlocksAreMadeWhenUsedUp) {
  const auto ctx = Seeded(1, 2);
  engine::Bytes data(5000);
  Pike::ctx_encode(*ctx, data);
  EXPECT_EQ(ctx->index, 904);  // the whole first block and 904 bytes of a second
  engine::Bytes rest(3192);
  Pike::ctx_encode(*ctx, rest);
  // 904 + 3192 is exactly 4096: a block that has just been finished stays in place until another
  // byte is needed.
  EXPECT_EQ(ctx->index, 4096);
}

TEST(Pike, TheSameSeedDeciphers) {
  engine::Bytes data(10000);
  std::iota(data.begin(), data.end(), uint8_t{3});
  const engine::Bytes plain = data;
  Pike::ctx_encode(*Seeded(99, 0x9E3779B9u), data);
  EXPECT_NE(data, plain);
  // Deciphering needs a fresh context, because the keystream has to restart at its first byte for
  // the second xor to undo the first.
  Pike::ctx_encode(*Seeded(99, 0x9E3779B9u), data);
  EXPECT_EQ(data, plain);
}

TEST(Pike, TheKeystreamIgnoresCallBoundaries) {
  engine::Bytes whole(10), split(10);
  Pike::ctx_encode(*Seeded(42, 0), whole);
  const auto ctx = Seeded(42, 0);
  Pike::ctx_encode(*ctx, split.data(), 4);
  Pike::ctx_encode(*ctx, split.data() + 4, 6);
  EXPECT_EQ(split, whole);
}

TEST(Pike, AgreesWithThePlainReference) {
  // Seeds and masks that exercise the carries from the start (all ones, all zeros, mixed), call
  // patterns that split at odd places and cross block boundaries.
  const std::vector<std::pair<uint32_t, uint32_t>> keys = {
      {0, 0}, {1, 0x9E3779B9u}, {0xFFFFFFFFu, 0}, {0xDEADBEEFu, 0x12345678u}, {2654435769u, 2654435769u}};
  // 12289 is three blocks and one byte; 1 + 4094 + 3 crosses the first boundary inside a call;
  // 4096, 4096, 1 ends calls exactly on boundaries.
  const std::vector<std::vector<int>> patterns = {{12289}, {1, 4094, 3, 4097, 7, 9000}, {4096, 4096, 1}};
  for (auto [seed, mask] : keys) {
    for (const auto& calls : patterns) {
      const std::vector<std::string> expected = ReferenceKeystream(seed, mask, calls);
      ASSERT_EQ(expected.size(), calls.size()) << "the reference script did not run";
      const auto ctx = Seeded(seed, mask);
      for (size_t i = 0; i < calls.size(); ++i) {
        // Encoding zeros yields the keystream itself, since x ^ 0 = x.
        engine::Bytes zeros(static_cast<size_t>(calls[i]));
        Pike::ctx_encode(*ctx, zeros);
        ASSERT_EQ(Hex(zeros), expected[i]) << "seed " << seed << " mask " << mask << " call " << i;
      }
    }
  }
}

// The block maker keeps generator state in registers; after it, the stored state must be exactly
// what stepping the generators one by one gives. With lags changed by hand it takes a plain path.
class PikeGenerate : public ::testing::TestWithParam<int> {};

TEST_P(PikeGenerate, KeepsTheGeneratorsInStepWithTheirDescription) {
  const auto fast = Seeded(0xC0FFEEu, 0x9E3779B9u);
  const auto slow = Seeded(0xC0FFEEu, 0x9E3779B9u);
  // Both contexts get the same changed lag, so they must still agree; 0 stands for leaving the
  // lags alone.
  if (GetParam() != 0) fast->addikey[1].dis2 = slow->addikey[1].dis2 = GetParam();
  for (int block = 0; block < 3; ++block) {
    Pike::ctx_generate(*fast);
    uint8_t expected[4096];
    for (int i = 0; i < 1024; ++i) {
      Pike::AddiKey* g = slow->addikey;
      // The carries are counted before any ring moves, because addikey_next overwrites them. Rings
      // whose carry is in the majority step: with carries 1, 0, 1 the count is 2, so the first and
      // third move and the second keeps its word.
      const int c = g[0].carry + g[1].carry + g[2].carry;
      for (int k = 0; k < 3; ++k)
        if (c == 0 || c == 3 || (c == 2 && g[k].carry == 1) || (c == 1 && g[k].carry == 0)) Pike::addikey_next(g[k]);
      const uint32_t w = g[0].buffer[g[0].index] ^ g[1].buffer[g[1].index] ^ g[2].buffer[g[2].index];
      // Words go out low byte first, so 0x11223344 becomes 44 33 22 11.
      for (int b = 0; b < 4; ++b) expected[4 * i + b] = static_cast<uint8_t>(w >> (8 * b));
    }
    EXPECT_EQ(std::memcmp(fast->buffer, expected, 4096), 0) << "block " << block;
    EXPECT_EQ(fast->index, 0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(fast->addikey[k].index, slow->addikey[k].index);
      EXPECT_EQ(fast->addikey[k].carry, slow->addikey[k].carry);
      EXPECT_EQ(std::memcmp(fast->addikey[k].buffer, slow->addikey[k].buffer, sizeof slow->addikey[k].buffer), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lags, PikeGenerate, ::testing::Values(0, 11));

}  // namespace
}  // namespace redoubt
