// The game protocol's message buffer: an outgoing message is written field by field, an incoming one
// read in the same order. All integers are big-endian.
//
// Frame on the wire (before enciphering): length (int32, = 4 + payload length), type (int32), payload.
// An outgoing packet, Packet(type), holds the whole frame in a fixed 4096-byte buffer whose first
// 8 bytes Finish() fills; an incoming packet, Packet() + Set(), holds the frame without its length.
//
// Reads at or past the end return defaults and consume nothing; a multi-byte read that starts inside
// the data but runs past its end throws std::out_of_range. Writes do nothing unless `storing`; one
// that would pass the end of the buffer throws std::out_of_range and writes none of its own bytes.
//
// A nil text or byte array from Lua is refused by the binding before any of these run.
//
// No lock: one thread at a time (the script until Send, then the connection's send thread). A sent
// packet belongs to the connection, which enciphers its bytes in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Bytes.h"
#include "engine/ClassDecl.h"

namespace redoubt {

class Packet {
  REDOUBT_PLAIN_CLASS(Packet)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template constructor<>();
    d.template constructor<int32_t>();
    d.template staticField<&Self::BufferSize>("BufferSize");
    d.template property<&Self::Size, nullptr>("Size");
    d.template property<&Self::Type, nullptr>("Type");
    d.template property<&Self::Storing, nullptr>("Storing");
    d.template method<&Self::Set>("Set");
    d.template method<&Self::Finish>("Finish");
    d.template method<&Self::SetType>("SetType");
    d.template method<&Self::GetBytes>("GetBytes");
    d.template method<&Self::ToString>("ToString");
    d.template method<&Self::ReadByte>("ReadByte");
    d.template method<&Self::ReadChar>("ReadChar");
    d.template method<&Self::ReadShort>("ReadShort");
    d.template method<&Self::ReadUShort>("ReadUShort");
    d.template method<&Self::ReadInt>("ReadInt");
    d.template method<&Self::ReadUInt>("ReadUInt");
    d.template method<&Self::ReadString>("ReadString");
    d.template method<&Self::ReadBytes>("ReadBytes");
    d.template method<&Self::ReadBlock>("ReadBlock");
    d.template method<&Self::WriteByte>("WriteByte");
    d.template method<&Self::WriteChar>("WriteChar");
    d.template method<&Self::WriteShort>("WriteShort");
    d.template method<&Self::WriteUShort>("WriteUShort");
    d.template method<&Self::WriteInt>("WriteInt");
    d.template method<&Self::WriteUInt>("WriteUInt");
    d.template method<&Self::WriteString>("WriteString");
    d.template method<&Self::WriteBytes>("WriteBytes");
    d.template method<&Self::WriteBlock>("WriteBlock");
  }

  static constexpr int32_t BufferSize = 4096;

  // An empty incoming packet, to be filled by Set.
  Packet() = default;
  // An outgoing packet of `packetType`: zeroed 4096-byte buffer, payload from index 8.
  explicit Packet(int32_t packetType);

  // Becomes an incoming packet from a received frame body (type, then payload) of `packetSize`
  // bytes at buffer[start]. Throws std::out_of_range when that range is not inside `buffer` or is
  // shorter than the 4-byte type.
  void Set(int32_t packetSize, engine::ByteView buffer, int32_t start);
  // Writes size and type into the first 8 bytes (outgoing packets); may be called again.
  void Finish();
  void SetType(int32_t newType) { type_ = newType; }
  // The bytes themselves, not a copy.
  engine::Bytes& GetBytes() { return data_; }
  // Every byte as lowercase hex without leading zeros, each followed by "," (00 1A 05 → "0,1a,5,").
  std::string ToString() const;

  int32_t Size() const { return size_; }
  int32_t Type() const { return type_; }
  bool Storing() const { return storing_; }
  int32_t Offset() const { return offset_; }  // host-only, as are the setters
  void SetSize(int32_t size) { size_ = size; }
  void SetStoring(bool storing) { storing_ = storing; }

  uint8_t ReadByte();
  char16_t ReadChar();  // '0' at the end
  int16_t ReadShort();
  uint16_t ReadUShort();
  int32_t ReadInt();
  uint32_t ReadUInt();
  // UTF-8 of a 16-bit byte count, invalid sequences as U+FFFD; empty when the count passes the end
  // (the count stays read).
  std::string ReadString();
  // The next `len` bytes; none when they pass the end (nothing read). A negative `len` throws
  // std::invalid_argument.
  std::optional<engine::Bytes> ReadBytes(int32_t len);
  // A 32-bit count, then that many bytes; none at the end or when the bytes pass it.
  std::optional<engine::Bytes> ReadBlock();

  void WriteByte(uint8_t value);
  void WriteChar(char16_t value);  // the low 8 bits
  void WriteShort(int16_t value);
  void WriteUShort(uint16_t value);
  void WriteInt(int32_t value);
  void WriteUInt(uint32_t value);
  // A 16-bit byte count, then the UTF-8 bytes.
  void WriteString(std::string_view value);
  void WriteBytes(engine::ByteView buffer);  // no count
  void WriteBlock(engine::ByteView buffer);  // 32-bit count, then the bytes

 private:
  template <class T>
  T ReadBigEndian();
  template <class T>
  void WriteBigEndian(T value);
  uint8_t* Reserve(size_t count);  // room for a write, or out_of_range
  void WriteRaw(const uint8_t* bytes, size_t count);

  engine::Bytes data_;
  int32_t size_ = 0;
  int32_t type_ = 0;
  int32_t offset_ = 0;
  bool storing_ = false;
};

}  // namespace redoubt
