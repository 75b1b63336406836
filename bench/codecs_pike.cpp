// The connection's keystream cipher on 1 MiB buffers: the host's ctx_encode against a literal,
// step-by-step translation of the cipher's description compiled into this benchmark. Both produce the
// same bytes (checked before timing). PikeGenerate_* times the block maker alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "net/Pike.h"

namespace {

// ---- the literal translation ----
namespace literal {
// Times a keystream cipher made of three additive generators whose words are XORed together.
// ctx_init seeds them, ctx_generate fills a 4096-byte block, and ctx_encode XORs the block over
// the data, making another whenever it runs out. The context remembers how much of the block is
// used, so it is initialised once and then carried from call to call. CheckSameKeystream runs both
// implementations from one seed before either encode benchmark that uses a context is timed.
struct AddiKey {
  uint32_t sd;
  int32_t dis1, dis2, index, carry;
  uint32_t buffer[64];
};
// index counts the bytes of buffer already used, from 0 to 4096, where 4096 means that none are
// left.
struct Ctx {
  uint32_t sd;
  int32_t index;
  AddiKey addikey[3];
  uint8_t buffer[4096];
};

// One step of a 32-bit shift register: the parity of bits 0, 1, 2, 4, 6 and 31 enters at the top
// as the rest moves right. From 1 it goes to 0x80000000, then 0xC0000000. Zero stays zero.
void linearity(uint32_t& code) {
  uint32_t b = (code ^ (code >> 1) ^ (code >> 2) ^ (code >> 4) ^ (code >> 6) ^ (code >> 31)) & 1;
  code = (b << 31) | (code >> 1);
}

// Adds two earlier words of a 64-word ring and overwrites the oldest one. With index 63 and
// distances 55 and 24, n is 64, slots 9 and 40 are added and slot 0 is written.
void addikey_next(AddiKey& g) {
  int32_t n = g.index + 1;
  g.index = n & 63;
  uint32_t a = g.buffer[(n - g.dis1) & 63];
  uint32_t b = g.buffer[(n - g.dis2) & 63];
  uint32_t sum = a + b;
  g.buffer[n & 63] = sum;
  // An unsigned sum is smaller than its operands exactly when it wrapped: 0xFFFFFFFF + 2 gives 1,
  // so the carry is 1.
  g.carry = (sum < a || sum < b) ? 1 : 0;
}

void ctx_init(uint32_t seed, Ctx& ctx, uint32_t mask) {
  ctx.sd = seed ^ mask;
  uint32_t s = ctx.sd;
  // s1 swaps neighbouring bits; s2 swaps the halves of each byte and inverts them, so 0x12 becomes
  // 0xDE. Both must be taken before linearity changes s.
  uint32_t s1 = ((s >> 1) & 0x55555555u) | ((s << 1) & 0xAAAAAAAAu);
  uint32_t s2 = ~(((s >> 4) & 0x0F0F0F0Fu) | ((s << 4) & 0xF0F0F0F0u));
  linearity(s);
  linearity(s1);
  linearity(s2);
  ctx.addikey[0].sd = s;
  ctx.addikey[0].dis1 = 55;
  ctx.addikey[0].dis2 = 24;
  ctx.addikey[1].sd = s1;
  ctx.addikey[1].dis1 = 57;
  ctx.addikey[1].dis2 = 7;
  ctx.addikey[2].sd = s2;
  ctx.addikey[2].dis1 = 58;
  ctx.addikey[2].dis2 = 19;
  for (int g = 0; g < 3; ++g) {
    uint32_t t = ctx.addikey[g].sd;
    for (int j = 0; j < 64; ++j) {
      // 32 steps push out every bit of the previous word, so neighbouring ring words share none.
      for (int k = 0; k < 32; ++k) linearity(t);
      ctx.addikey[g].buffer[j] = t;
    }
    // The first step after this moves to slot 0, the oldest word. With all carries at 0, the first
    // round steps all three generators.
    ctx.addikey[g].index = 63;
    ctx.addikey[g].carry = 0;
  }
  ctx.index = 4096;
}

void ctx_generate(Ctx& ctx) {
  for (int i = 0; i < 1024; ++i) {
    // The carries vote on who moves. If they agree, all three generators step; otherwise only the
    // two in the majority do. With carries 1, 0, 0 the sum is 1, so the second and third step and
    // the first keeps its word and carry for the next round.
    int c = ctx.addikey[0].carry + ctx.addikey[1].carry + ctx.addikey[2].carry;
    if (c == 0 || c == 3) {
      addikey_next(ctx.addikey[0]);
      addikey_next(ctx.addikey[1]);
      addikey_next(ctx.addikey[2]);
    } else if (c == 2) {
      for (int k = 0; k < 3; ++k)
        if (ctx.addikey[k].carry == 1) addikey_next(ctx.addikey[k]);
    } else {
      for (int k = 0; k < 3; ++k)
        if (ctx.addikey[k].carry == 0) addikey_next(ctx.addikey[k]);
    }
    uint32_t w = ctx.addikey[0].buffer[ctx.addikey[0].index] ^ ctx.addikey[1].buffer[ctx.addikey[1].index] ^
                 ctx.addikey[2].buffer[ctx.addikey[2].index];
    // The low byte goes first whatever the machine's byte order: 0x11223344 is stored as 44 33 22
    // 11.
    ctx.buffer[4 * i] = static_cast<uint8_t>(w);
    ctx.buffer[4 * i + 1] = static_cast<uint8_t>(w >> 8);
    ctx.buffer[4 * i + 2] = static_cast<uint8_t>(w >> 16);
    ctx.buffer[4 * i + 3] = static_cast<uint8_t>(w >> 24);
  }
  ctx.index = 0;
}

void ctx_encode(Ctx& ctx, uint8_t* buffer, int len) {
  if (buffer == nullptr || len < 1) return;
  int pos = 0;
  while (len > 0) {
    int avail = 4096 - ctx.index;
    if (avail <= 0) {
      // Generating resets index to 0, so the next pass finds 4096 bytes available.
      ctx_generate(ctx);
      continue;
    }
    // Takes what the block still holds, so splitting data over several calls gives the same bytes
    // as one call. From a fresh context, 5000 bytes are handled as 4096 and then 904.
    int n = std::min(len, avail);
    for (int k = 0; k < n; ++k) buffer[pos + k] ^= ctx.buffer[ctx.index + k];
    ctx.index += n;
    pos += n;
    len -= n;
  }
}
}  // namespace literal

constexpr int kBufferSize = 1 << 20;
constexpr uint32_t kSeed = 0x1234ABCDu, kMask = 0x9E3779B9u;

// Refuses to time anything if the two disagree.
void CheckSameKeystream() {
  static const bool same = [] {
    auto a = std::make_unique<literal::Ctx>();
    auto b = std::make_unique<redoubt::Pike::Ctx>();
    literal::ctx_init(kSeed, *a, kMask);
    redoubt::Pike::ctx_init(kSeed, *b, kMask);
    // The buffers start as zeros, so after encoding they hold the bare keystream. The extra 1234
    // bytes make the comparison end inside a block.
    std::vector<uint8_t> x(kBufferSize + 1234), y(kBufferSize + 1234);
    literal::ctx_encode(*a, x.data(), static_cast<int>(x.size()));
    redoubt::Pike::ctx_encode(*b, y);
    return x == y;
  }();
  if (!same) {
    std::cerr << "the host's keystream differs from the literal translation\n";
    std::abort();
  }
}

void PikeEncode_Baseline(benchmark::State& state) {
  CheckSameKeystream();
  auto ctx = std::make_unique<literal::Ctx>();
  literal::ctx_init(kSeed, *ctx, kMask);
  std::vector<uint8_t> data(kBufferSize, 0x5A);
  for (auto _ : state) {
    // The buffer is exactly 256 blocks long, so each iteration generates 256 blocks and leaves
    // none over.
    literal::ctx_encode(*ctx, data.data(), kBufferSize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBufferSize);
}

void PikeEncode_Host(benchmark::State& state) {
  CheckSameKeystream();
  auto ctx = std::make_unique<redoubt::Pike::Ctx>();
  redoubt::Pike::ctx_init(kSeed, *ctx, kMask);
  std::vector<uint8_t> data(kBufferSize, 0x5A);
  for (auto _ : state) {
    redoubt::Pike::ctx_encode(*ctx, data);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBufferSize);
}

// The XOR alone over the same buffer (a keystream block reused): the ceiling of the byte loop.
void PikeEncode_XorOnly(benchmark::State& state) {
  std::vector<uint8_t> data(kBufferSize, 0x5A), block(4096, 0x33);
  for (auto _ : state) {
    for (size_t at = 0; at < data.size(); at += block.size())
      for (size_t k = 0; k < block.size(); ++k) data[at + k] ^= block[k];
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBufferSize);
}

void PikeGenerate_Baseline(benchmark::State& state) {
  auto ctx = std::make_unique<literal::Ctx>();
  literal::ctx_init(kSeed, *ctx, kMask);
  for (auto _ : state) {
    literal::ctx_generate(*ctx);
    benchmark::DoNotOptimize(ctx->buffer[4095]);
  }
  state.SetBytesProcessed(state.iterations() * 4096);
}

void PikeGenerate_Host(benchmark::State& state) {
  auto ctx = std::make_unique<redoubt::Pike::Ctx>();
  redoubt::Pike::ctx_init(kSeed, *ctx, kMask);
  for (auto _ : state) {
    redoubt::Pike::ctx_generate(*ctx);
    benchmark::DoNotOptimize(ctx->buffer[4095]);
  }
  state.SetBytesProcessed(state.iterations() * 4096);
}

BENCHMARK(PikeEncode_Baseline);
BENCHMARK(PikeEncode_Host);
BENCHMARK(PikeEncode_XorOnly);
BENCHMARK(PikeGenerate_Baseline);
BENCHMARK(PikeGenerate_Host);

}  // namespace

BENCHMARK_MAIN();
