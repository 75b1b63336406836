/*
 * Builds and parses the big-endian body of one frame. A packet made for writing has a fixed buffer
 * with the 8-byte header left free: writes start at offset 8, and Finish fills in length and type.
 * A packet loaded by Set holds only type and payload, so reading starts at offset 4. In both,
 * size_ counts the type's 4 bytes plus the payload but not the length field. Writes do nothing
 * unless storing_ is set.
 */
#include "net/Packet.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "engine/Hex.h"
#include "engine/Utf.h"

namespace redoubt {
namespace {
[[noreturn]] void ReadPastEnd(size_t width, int32_t offset, size_t size) {
  throw std::out_of_range("Packet: reading " + std::to_string(width) + " bytes at offset " + std::to_string(offset) +
                          " passes the end of its " + std::to_string(size) + " bytes");
}

void PutInt32(uint8_t* at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
}
}  // namespace

// After WriteInt, offset_ is 12 and size_ is 8: a 12-byte frame whose length field says 8.
Packet::Packet(int32_t packetType) : data_(BufferSize), size_(4), type_(packetType), offset_(8), storing_(true) {}

void Packet::Set(int32_t packetSize, engine::ByteView buffer, int32_t start) {
  // Negative values are rejected before the casts, which would turn them into huge sizes. Nothing
  // has changed yet when this throws.
  if (start < 0 || packetSize < 4 || static_cast<size_t>(start) + static_cast<size_t>(packetSize) > buffer.size())
    throw std::out_of_range("Packet.Set: a frame body of " + std::to_string(packetSize) + " bytes at " +
                            std::to_string(start) + " does not fit a buffer of " + std::to_string(buffer.size()) +
                            " bytes");
  const auto body = buffer.subspan(static_cast<size_t>(start), static_cast<size_t>(packetSize));
  size_ = packetSize;
  type_ = static_cast<int32_t>(uint32_t{body[0]} << 24 | uint32_t{body[1]} << 16 | uint32_t{body[2]} << 8 | body[3]);
  data_.assign(body.begin(), body.end());
  offset_ = 4;
}

void Packet::Finish() {
  if (!storing_) return;
  // Set replaces the buffer without clearing storing_, so it can be shorter than a header.
  if (data_.size() < 8) throw std::out_of_range("Packet.Finish: no room for the frame header");
  PutInt32(data_.data(), size_);
  PutInt32(data_.data() + 4, type_);
}

std::string Packet::ToString() const {
  std::string text;
  text.reserve(data_.size() * 3);
  for (uint8_t b : data_) {
    // Bytes below 16 get one digit: 5 gives "5,", 16 gives "10,". The whole buffer is printed,
    // including any unwritten part.
    if (b >= 16) text.push_back(engine::kHexDigits[b >> 4]);
    text.push_back(engine::kHexDigits[b & 0xF]);
    text.push_back(',');
  }
  return text;
}

// ---- reading ----

template <class T>
T Packet::ReadBigEndian() {
  const size_t size = data_.size(), at = static_cast<size_t>(offset_);
  // At the end a read yields zero and does not move; with only some of the bytes left it throws.
  // ReadInt returns 0 with no bytes left but throws with two.
  if (offset_ < 0 || at >= size) return T{};
  if (size - at < sizeof(T)) ReadPastEnd(sizeof(T), offset_, size);
  std::make_unsigned_t<T> v = 0;
  // Collected unsigned, then cast, so the sign comes from the top bit: FF FE as int16_t is -2.
  for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<std::make_unsigned_t<T>>(v << 8 | data_[at + i]);
  offset_ += static_cast<int32_t>(sizeof(T));
  return static_cast<T>(v);
}

uint8_t Packet::ReadByte() { return ReadBigEndian<uint8_t>(); }

char16_t Packet::ReadChar() {
  // Past the end this gives the character '0', not the zero value ReadBigEndian would return.
  if (offset_ < 0 || static_cast<size_t>(offset_) >= data_.size()) return u'0';
  return static_cast<char16_t>(ReadBigEndian<uint8_t>());
}

int16_t Packet::ReadShort() { return ReadBigEndian<int16_t>(); }
uint16_t Packet::ReadUShort() { return ReadBigEndian<uint16_t>(); }
int32_t Packet::ReadInt() { return ReadBigEndian<int32_t>(); }
uint32_t Packet::ReadUInt() { return ReadBigEndian<uint32_t>(); }

std::string Packet::ReadString() {
  const size_t n = ReadUShort();
  const size_t at = static_cast<size_t>(offset_);
  // Too few bytes give an empty string, with offset_ left just after the count, not before it.
  if (offset_ < 0 || at > data_.size() || data_.size() - at < n) return {};
  // Advances by the raw count, since repairing the text can change its length.
  offset_ += static_cast<int32_t>(n);
  return engine::ValidUtf8(std::string_view(reinterpret_cast<const char*>(data_.data()) + at, n));
}

std::optional<engine::Bytes> Packet::ReadBytes(int32_t len) {
  if (len < 0) throw std::invalid_argument("Packet.ReadBytes: negative count " + std::to_string(len));
  const size_t at = static_cast<size_t>(offset_);
  // Comparing with the bytes left avoids an overflowing sum. On failure offset_ stays; a count of
  // 0 at the end gives an empty result, not nullopt.
  if (offset_ < 0 || at > data_.size() || data_.size() - at < static_cast<size_t>(len)) return std::nullopt;
  offset_ += len;
  return engine::Bytes(data_.begin() + static_cast<std::ptrdiff_t>(at), data_.begin() + static_cast<std::ptrdiff_t>(at) + len);
}

std::optional<engine::Bytes> Packet::ReadBlock() {
  // Without this check, ReadInt's 0 at the end would make a missing block look like an empty one.
  if (offset_ < 0 || static_cast<size_t>(offset_) >= data_.size()) return std::nullopt;
  return ReadBytes(ReadInt());
}

// ---- writing ----

uint8_t* Packet::Reserve(size_t count) {
  // The buffer never grows. offset_ and size_ advance together, and neither moves when this
  // throws.
  const size_t at = static_cast<size_t>(offset_);
  if (offset_ < 0 || at > data_.size() || data_.size() - at < count)
    throw std::out_of_range("Packet: writing " + std::to_string(count) + " bytes at offset " + std::to_string(offset_) +
                            " passes the end of the " + std::to_string(data_.size()) + "-byte buffer");
  offset_ += static_cast<int32_t>(count);
  size_ += static_cast<int32_t>(count);
  return data_.data() + at;
}

void Packet::WriteRaw(const uint8_t* bytes, size_t count) {
  uint8_t* at = Reserve(count);
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (count > 0) std::memcpy(at, bytes, count);
}

template <class T>
void Packet::WriteBigEndian(T value) {
  if (!storing_) return;
  const auto v = static_cast<std::make_unsigned_t<T>>(value);
  uint8_t* at = Reserve(sizeof(T));
  // Highest byte first: 0x0102 is shifted by 8, then by 0, storing 01 02.
  for (size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<uint8_t>(v >> (8 * (sizeof(T) - 1 - i)));
}

void Packet::WriteByte(uint8_t value) { WriteBigEndian(value); }
// Only the low byte is kept, so U+0141 is written as 0x41; ReadChar reads one byte back.
void Packet::WriteChar(char16_t value) { WriteBigEndian(static_cast<uint8_t>(value & 0xFF)); }
void Packet::WriteShort(int16_t value) { WriteBigEndian(value); }
void Packet::WriteUShort(uint16_t value) { WriteBigEndian(value); }
void Packet::WriteInt(int32_t value) { WriteBigEndian(value); }
void Packet::WriteUInt(uint32_t value) { WriteBigEndian(value); }

void Packet::WriteString(std::string_view value) {
  if (!storing_) return;
  // Declared outside the `if` because `value` may view it until the end of the method.
  std::string repaired;
  if (!engine::IsValidUtf8(value)) value = repaired = engine::ValidUtf8(value);
  // The count is 16 bits; a longer text would desynchronise every later field, so it is refused
  // before anything is written.
  if (value.size() > 0xFFFF)
    throw std::out_of_range("Packet.WriteString: " + std::to_string(value.size()) +
                            " UTF-8 bytes do not fit the 16-bit count");
  WriteUShort(static_cast<uint16_t>(value.size()));
  WriteRaw(reinterpret_cast<const uint8_t*>(value.data()), value.size());
}

void Packet::WriteBytes(engine::ByteView buffer) {
  if (!storing_) return;
  WriteRaw(buffer.data(), buffer.size());
}

void Packet::WriteBlock(engine::ByteView buffer) {
  if (!storing_) return;
  // Checked before the cast, as a larger size would become a negative count, which ReadBlock
  // rejects by throwing.
  if (buffer.size() > static_cast<size_t>(INT32_MAX)) throw std::out_of_range("Packet.WriteBlock: block too large");
  WriteInt(static_cast<int32_t>(buffer.size()));
  WriteBytes(buffer);
}

}  // namespace redoubt
