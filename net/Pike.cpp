#include "net/Pike.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/Settings.h"

namespace redoubt {
namespace {
constexpr uint32_t kRingMask = 63;

// The lags every context gets from ctx_init; the block maker is specialised for them.
constexpr int32_t kLags[3][2] = {{55, 24}, {57, 7}, {58, 19}};

// One generator's step without branches, for the block maker; `move` is 1 or 0. The ring is a local
// copy whose upper 64 slots absorb the store of a generator that stays. `pending` is the 33-bit sum
// (word and carry) that the generator's next step would store: a step writes only the slot after the
// newest word and reads slots at least 7 behind it, so a generator that stays keeps its pending sum,
// and the sum after a step can be loaded before it is known whether the step happens. That keeps the
// ring loads off the serial chain of carries.
template <uint32_t Lag1, uint32_t Lag2>
[[gnu::always_inline]] inline void StepLane(uint32_t* ring, uint32_t& index, uint32_t& carry, uint64_t& pending,
                                            uint32_t move) {
  const uint32_t next = (index + 1) & kRingMask;
  const uint32_t after = next + 1;
  const uint64_t candidate = uint64_t{ring[(after - Lag1) & kRingMask]} + ring[(after - Lag2) & kRingMask];
  ring[next | (move ^ 1) << 6] = static_cast<uint32_t>(pending);
  index = (index + move) & kRingMask;
  carry ^= (carry ^ static_cast<uint32_t>(pending >> 32)) & (0u - move);
  pending ^= (pending ^ candidate) & (uint64_t{0} - move);
}

template <uint32_t Lag1, uint32_t Lag2>
uint64_t PendingSum(const uint32_t* ring, uint32_t index) {
  const uint32_t n = index + 1;
  return uint64_t{ring[(n - Lag1) & kRingMask]} + ring[(n - Lag2) & kRingMask];
}

// For contexts whose lags were changed by hand: the steps as described, one generator at a time.
void GenerateStepwise(Pike::Ctx& ctx) {
  Pike::AddiKey* g = ctx.addikey;
  for (int i = 0; i < Pike::Ctx::kBlockSize / 4; ++i) {
    const int32_t c = g[0].carry + g[1].carry + g[2].carry;
    for (int k = 0; k < 3; ++k)
      if (c == 0 || c == 3 || (c == 2 && g[k].carry == 1) || (c == 1 && g[k].carry == 0)) Pike::addikey_next(g[k]);
    const uint32_t w = g[0].buffer[g[0].index & 63] ^ g[1].buffer[g[1].index & 63] ^ g[2].buffer[g[2].index & 63];
    for (int b = 0; b < 4; ++b) ctx.buffer[4 * i + b] = static_cast<uint8_t>(w >> (8 * b));
  }
  ctx.index = 0;
}

void StoreLittleEndian(uint8_t* at, uint32_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  std::memcpy(at, &word, sizeof word);
}

void XorInto(uint8_t* __restrict data, const uint8_t* __restrict keystream, size_t n) {
  for (size_t i = 0; i < n; ++i) data[i] ^= keystream[i];
}
}  // namespace

uint32_t Pike::GENIUS_NUMBER() { return engine::Settings::Current().UInt32("genius_number"); }

void Pike::linearity(uint32_t& code) {
  const uint32_t x = code;
  const uint32_t bit = (x ^ (x >> 1) ^ (x >> 2) ^ (x >> 4) ^ (x >> 6) ^ (x >> 31)) & 1;
  code = (bit << 31) | (x >> 1);
}

void Pike::ctx_init(uint32_t sd, Ctx& ctx) { ctx_init(sd, ctx, GENIUS_NUMBER()); }

void Pike::ctx_init(uint32_t sd, Ctx& ctx, uint32_t mask) {
  const uint32_t s = sd ^ mask;
  ctx.sd = s;
  uint32_t seeds[3] = {s, ((s >> 1) & 0x55555555u) | ((s << 1) & 0xAAAAAAAAu),
                       ~(((s >> 4) & 0x0F0F0F0Fu) | ((s << 4) & 0xF0F0F0F0u))};
  for (int g = 0; g < 3; ++g) {
    AddiKey& key = ctx.addikey[g];
    linearity(seeds[g]);
    key.sd = seeds[g];
    key.dis1 = kLags[g][0];
    key.dis2 = kLags[g][1];
    uint32_t t = key.sd;
    for (uint32_t& word : key.buffer) {
      for (int k = 0; k < 32; ++k) linearity(t);
      word = t;
    }
    key.index = 63;
    key.carry = 0;
  }
  ctx.index = Ctx::kBlockSize;
}

void Pike::addikey_next(AddiKey& g) {
  const uint32_t n = static_cast<uint32_t>(g.index) + 1;
  g.index = static_cast<int32_t>(n & kRingMask);
  const uint32_t a = g.buffer[(n - static_cast<uint32_t>(g.dis1)) & kRingMask];
  const uint32_t b = g.buffer[(n - static_cast<uint32_t>(g.dis2)) & kRingMask];
  const uint32_t sum = a + b;
  g.buffer[n & kRingMask] = sum;
  g.carry = sum < a ? 1 : 0;
}

void Pike::ctx_generate(Ctx& ctx) {
  for (int g = 0; g < 3; ++g)
    if (ctx.addikey[g].dis1 != kLags[g][0] || ctx.addikey[g].dis2 != kLags[g][1]) return GenerateStepwise(ctx);

  uint32_t rings[3][128];
  uint32_t index[3], carry[3];
  for (int g = 0; g < 3; ++g) {
    std::memcpy(rings[g], ctx.addikey[g].buffer, sizeof ctx.addikey[g].buffer);
    index[g] = static_cast<uint32_t>(ctx.addikey[g].index) & kRingMask;
    carry[g] = static_cast<uint32_t>(ctx.addikey[g].carry) & 1;
  }
  uint32_t i0 = index[0], i1 = index[1], i2 = index[2];
  uint32_t c0 = carry[0], c1 = carry[1], c2 = carry[2];
  uint64_t p0 = PendingSum<55, 24>(rings[0], i0), p1 = PendingSum<57, 7>(rings[1], i1),
           p2 = PendingSum<58, 19>(rings[2], i2);

  for (int i = 0; i < Ctx::kBlockSize / 4; ++i) {
    // The generators whose carry agrees with the majority move; when all three agree, all move.
    const uint32_t majority = (c0 & c1) | (c0 & c2) | (c1 & c2);
    StepLane<55, 24>(rings[0], i0, c0, p0, 1u ^ c0 ^ majority);
    StepLane<57, 7>(rings[1], i1, c1, p1, 1u ^ c1 ^ majority);
    StepLane<58, 19>(rings[2], i2, c2, p2, 1u ^ c2 ^ majority);
    StoreLittleEndian(ctx.buffer + 4 * i, rings[0][i0] ^ rings[1][i1] ^ rings[2][i2]);
  }

  index[0] = i0, index[1] = i1, index[2] = i2;
  carry[0] = c0, carry[1] = c1, carry[2] = c2;
  for (int g = 0; g < 3; ++g) {
    std::memcpy(ctx.addikey[g].buffer, rings[g], sizeof ctx.addikey[g].buffer);
    ctx.addikey[g].index = static_cast<int32_t>(index[g]);
    ctx.addikey[g].carry = static_cast<int32_t>(carry[g]);
  }
  ctx.index = 0;
}

void Pike::ctx_encode(Ctx& ctx, uint8_t* buffer, int64_t len) {
  if (!buffer || len < 1) return;
  size_t left = static_cast<size_t>(len);
  while (left > 0) {
    if (ctx.index >= Ctx::kBlockSize) ctx_generate(ctx);
    const size_t at = static_cast<size_t>(std::max(ctx.index, 0));
    const size_t n = std::min(left, static_cast<size_t>(Ctx::kBlockSize) - at);
    XorInto(buffer, ctx.buffer + at, n);
    ctx.index += static_cast<int32_t>(n);
    buffer += n;
    left -= n;
  }
}

}  // namespace redoubt
