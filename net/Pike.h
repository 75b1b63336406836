// The Pike stream cipher of the game connection: three lagged-Fibonacci additive generators whose
// carries pick, by majority, which of them step; the XOR of their newest words is the keystream,
// made 4096 bytes at a time and XORed onto the data. Enciphering and deciphering are one operation.
// The server runs the same generator: every step below must agree with it bit for bit.
//
// Host-only. No locks: each context is used by one thread at a time (the connection keeps one per
// direction). ctx_encode allocates nothing.
#pragma once

#include <cstdint>
#include <span>

namespace redoubt {

class Pike {
 public:
  // One additive generator: a ring of the last 64 words and two lags.
  struct AddiKey {
    uint32_t sd = 0;      // initial seed word
    int32_t dis1 = 0;     // long lag
    int32_t dis2 = 0;     // short lag
    int32_t index = 0;    // ring position of the newest word
    int32_t carry = 0;    // 1 when the newest addition overflowed
    uint32_t buffer[64] = {};
  };

  // The state of one keystream; usable after ctx_init.
  class Ctx {
   public:
    static constexpr int32_t kBlockSize = 4096;
    uint32_t sd = 0;      // the masked seed
    int32_t index = 0;    // read position in `buffer`; kBlockSize when used up
    AddiKey addikey[3];
    uint8_t buffer[kBlockSize] = {};
  };

  // The mask XORed into every seed, shared with the server: the setting "genius_number".
  static uint32_t GENIUS_NUMBER();

  // Seeds `ctx` from the handshake's seed, masked with GENIUS_NUMBER (or with `mask`).
  static void ctx_init(uint32_t sd, Ctx& ctx);
  static void ctx_init(uint32_t sd, Ctx& ctx, uint32_t mask);
  // XORs the next `len` keystream bytes onto buffer[0..len-1]; nothing for a null buffer or len < 1.
  // Successive calls continue the keystream wherever the previous call stopped.
  static void ctx_encode(Ctx& ctx, uint8_t* buffer, int64_t len);
  static void ctx_encode(Ctx& ctx, std::span<uint8_t> buffer) {
    ctx_encode(ctx, buffer.data(), static_cast<int64_t>(buffer.size()));
  }

  // The internal steps, public for tests and tools.
  static void ctx_generate(Ctx& ctx);  // the next 4096-byte block; index = 0
  static void addikey_next(AddiKey& addikey);
  static void linearity(uint32_t& code);  // one step of a 32-bit shift register
};

}  // namespace redoubt
