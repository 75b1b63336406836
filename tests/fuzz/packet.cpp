// Packets from the server: a frame body of arbitrary bytes read by an arbitrary sequence of field
// reads, and an outgoing packet written by an arbitrary sequence of writes. Only the documented
// errors may come out, and the cursor and size stay consistent.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "net/Packet.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}

void ReadAll(FuzzedDataProvider& in, redoubt::Packet& p) {
  while (in.remaining_bytes() > 0) {
    const int32_t before = p.Offset();
    try {
      switch (in.ConsumeIntegralInRange(0, 8)) {
        case 0: p.ReadByte(); break;
        case 1: p.ReadChar(); break;
        case 2: p.ReadShort(); break;
        case 3: p.ReadUShort(); break;
        case 4: p.ReadInt(); break;
        case 5: p.ReadUInt(); break;
        case 6: p.ReadString(); break;
        case 7: {
          const auto bytes = p.ReadBytes(in.ConsumeIntegralInRange<int32_t>(0, 300));
          if (bytes) Check(p.Offset() == before + static_cast<int32_t>(bytes->size()));
          break;
        }
        default: p.ReadBlock(); break;
      }
    } catch (const std::out_of_range&) {
      Check(p.Offset() == before);  // a read that fails consumes nothing
    } catch (const std::invalid_argument&) {
    }
    Check(p.Offset() >= before && static_cast<size_t>(p.Offset()) <= p.GetBytes().size());
  }
}

void WriteAll(FuzzedDataProvider& in, redoubt::Packet& p) {
  while (in.remaining_bytes() > 0) {
    try {
      switch (in.ConsumeIntegralInRange(0, 6)) {
        case 0: p.WriteByte(in.ConsumeIntegral<uint8_t>()); break;
        case 1: p.WriteShort(in.ConsumeIntegral<int16_t>()); break;
        case 2: p.WriteInt(in.ConsumeIntegral<int32_t>()); break;
        case 3: p.WriteString(in.ConsumeRandomLengthString(5000)); break;
        case 4: p.WriteBytes(engine::AsBytes(in.ConsumeRandomLengthString(5000))); break;
        case 5: p.WriteBlock(engine::AsBytes(in.ConsumeRandomLengthString(5000))); break;
        default: p.Finish(); break;
      }
    } catch (const std::out_of_range&) {
    }
    Check(p.Size() == p.Offset() - 4 && p.GetBytes().size() == redoubt::Packet::BufferSize);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    const std::string body = in.ConsumeRandomLengthString(8192);
    redoubt::Packet p;
    try {
      p.Set(static_cast<int32_t>(body.size()), engine::AsBytes(body), 0);
    } catch (const std::out_of_range&) {
      Check(body.size() < 4);
      return 0;
    }
    ReadAll(in, p);
  } else {
    redoubt::Packet p(in.ConsumeIntegral<int32_t>());
    WriteAll(in, p);
  }
  return 0;
}
