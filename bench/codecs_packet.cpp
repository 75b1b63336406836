// Writing and reading a typical game message (10 ints, 5 strings of 16 bytes, one 256-byte block:
// 16 fields) through Packet, against the same big-endian stores and loads written out by hand into
// a plain array. Items are fields.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/Packet.h"

namespace {

// Times one message layout through two routes: WriteMessage and the matching reads use the packet
// class, while the baselines move the same values with PutBE32, GetBE32 and memcpy at a running
// offset. MessageBody builds the input of both read benchmarks before their timed loops, so
// writing costs them nothing. The field order, ints then strings then the block, is shared by the
// writer and both readers and has to change in all of them together.
constexpr int kFields = 16;
const std::string kText = "sixteen bytes!!!";
const engine::Bytes kBlock(256, 0xA5);

// The counts add up to kFields, 10 + 5 + 1 = 16, which the benchmarks use to turn iterations into
// items.
void WriteMessage(redoubt::Packet& p) {
  for (int i = 0; i < 10; ++i) p.WriteInt(i * 1000003);
  for (int i = 0; i < 5; ++i) p.WriteString(kText);
  p.WriteBlock(kBlock);
}

// Most significant byte first: 1000003 is 0x000F4243 and is stored as 00 0F 42 43.
void PutBE32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
}
uint32_t GetBE32(const uint8_t* at) {
  // Each byte is widened before its shift, because a plain uint8_t would become a signed int and a
  // top byte of 0x80 or more would not fit after << 24.
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

void PacketWrite_Baseline(benchmark::State& state) {
  for (auto _ : state) {
    std::array<uint8_t, 4096> buffer{};  // zeroed like a new packet
    // Fields start at 8, where MessageBody's 4 dropped bytes and the read baseline's 4 skipped
    // ones also put them. The message ends at 8 + 40 + 5 * 18 + 260 = 398, well inside the array.
    size_t at = 8;
    for (int i = 0; i < 10; ++i, at += 4) PutBE32(&buffer[at], static_cast<uint32_t>(i * 1000003));
    for (int i = 0; i < 5; ++i) {
      // The length prefix is two bytes, high byte first. A constant 0 is enough for the high one
      // only while kText stays under 256 bytes.
      buffer[at] = 0;
      buffer[at + 1] = static_cast<uint8_t>(kText.size());
      std::memcpy(&buffer[at + 2], kText.data(), kText.size());
      at += 2 + kText.size();
    }
    PutBE32(&buffer[at], static_cast<uint32_t>(kBlock.size()));
    std::memcpy(&buffer[at + 4], kBlock.data(), kBlock.size());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}

void PacketWrite_Host(benchmark::State& state) {
  for (auto _ : state) {
    redoubt::Packet p(1001);
    WriteMessage(p);
    p.Finish();
    benchmark::DoNotOptimize(p.GetBytes().data());
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}

engine::Bytes MessageBody() {
  redoubt::Packet p(1001);
  WriteMessage(p);
  p.Finish();
  return engine::Bytes(p.GetBytes().begin() + 4, p.GetBytes().begin() + 4 + p.Size());
}

void PacketRead_Baseline(benchmark::State& state) {
  const engine::Bytes body = MessageBody();
  for (auto _ : state) {
    engine::Bytes copy = body;  // an incoming packet owns a copy of its frame
    size_t at = 4;
    uint32_t sum = 0;
    for (int i = 0; i < 10; ++i, at += 4) sum += GetBE32(&copy[at]);
    for (int i = 0; i < 5; ++i) {
      const size_t n = size_t{copy[at]} << 8 | copy[at + 1];
      std::string s(reinterpret_cast<const char*>(&copy[at + 2]), n);
      benchmark::DoNotOptimize(s.data());
      at += 2 + n;
    }
    const size_t n = GetBE32(&copy[at]);
    engine::Bytes block(copy.begin() + static_cast<std::ptrdiff_t>(at + 4), copy.begin() + static_cast<std::ptrdiff_t>(at + 4 + n));
    benchmark::DoNotOptimize(block.data());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}

void PacketRead_Host(benchmark::State& state) {
  const engine::Bytes body = MessageBody();
  for (auto _ : state) {
    redoubt::Packet p;
    p.Set(static_cast<int32_t>(body.size()), body, 0);
    int32_t sum = 0;
    for (int i = 0; i < 10; ++i) sum += p.ReadInt();
    for (int i = 0; i < 5; ++i) {
      std::string s = p.ReadString();
      benchmark::DoNotOptimize(s.data());
    }
    auto block = p.ReadBlock();
    benchmark::DoNotOptimize(block->data());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}

BENCHMARK(PacketWrite_Baseline);
BENCHMARK(PacketWrite_Host);
BENCHMARK(PacketRead_Baseline);
BENCHMARK(PacketRead_Host);

}  // namespace

BENCHMARK_MAIN();
