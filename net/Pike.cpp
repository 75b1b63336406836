#include "net/Pike.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/Settings.h"

namespace redoubt {
namespace {
constexpr uint32_t kRingMask = 63;

// One generator's state held in registers while a block is made. `pending` is the word (and its
// overflow) that the generator's next step would add: a step writes only the slot after the newest
// word and reads slots at least 7 behind, so a generator that does not move keeps its pending sum,
// and the sum after a step can be loaded before we know whether the step happens. That takes the
// ring loads off the serial chain of carries.
struct Lane {
  uint32_t* ring;
  uint32_t index, carry, newest, pending, pendingCarry, lag1, lag2;

  explicit Lane(Pike::AddiKey& g)
      : ring(g.buffer),
        index(static_cast<uint32_t>(g.index) & kRingMask),
        carry(static_cast<uint32_t>(g.carry) & 1),
        newest(g.buffer[index]),
        lag1(static_cast<uint32_t>(g.dis1)),
        lag2(static_cast<uint32_t>(g.dis2)) {
    SumAt(index + 1, pending, pendingCarry);
  }

  void SumAt(uint32_t n, uint32_t& sum, uint32_t& overflow) const {
    const uint32_t a = ring[(n - lag1) & kRingMask];
    sum = a + ring[(n - lag2) & kRingMask];
    overflow = sum < a;
  }

  // Steps when `move` is all ones, stays when it is zero; no branches.
  void Step(uint32_t move, uint32_t& sink) {
    const uint32_t next = (index + 1) & kRingMask;
    uint32_t nextPending, nextCarry;
    SumAt(next + 1, nextPending, nextCarry);
    uint32_t* slot = move ? &ring[next] : &sink;
    *slot = pending;
    index = (next & move) | (index & ~move);
    newest = (pending & move) | (newest & ~move);
    carry = (pendingCarry & move) | (carry & ~move);
    pending = (nextPending & move) | (pending & ~move);
    pendingCarry = (nextCarry & move) | (pendingCarry & ~move);
  }

  void Save(Pike::AddiKey& g) const {
    g.index = static_cast<int32_t>(index);
    g.carry = static_cast<int32_t>(carry);
  }
};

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
  constexpr int32_t kLags[3][2] = {{55, 24}, {57, 7}, {58, 19}};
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
  Lane g0(ctx.addikey[0]), g1(ctx.addikey[1]), g2(ctx.addikey[2]);
  uint32_t sink = 0;
  for (int i = 0; i < Ctx::kBlockSize / 4; ++i) {
    // The generators whose carry agrees with the majority move; when all three agree, all move.
    const uint32_t majority = (g0.carry & g1.carry) | (g0.carry & g2.carry) | (g1.carry & g2.carry);
    g0.Step(0u - (1u ^ g0.carry ^ majority), sink);
    g1.Step(0u - (1u ^ g1.carry ^ majority), sink);
    g2.Step(0u - (1u ^ g2.carry ^ majority), sink);
    StoreLittleEndian(ctx.buffer + 4 * i, g0.newest ^ g1.newest ^ g2.newest);
  }
  g0.Save(ctx.addikey[0]);
  g1.Save(ctx.addikey[1]);
  g2.Save(ctx.addikey[2]);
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
