/*
 * Pins down the byte layout and the failure behaviour of Packet, in both of its directions. An
 * outgoing packet fills a fixed buffer in which four length bytes and four type bytes precede the
 * payload, and Finish writes that header. An incoming one is loaded through Set with a frame body
 * that starts at the type, so its offsets run four lower. All numbers are big-endian, and the
 * length counts the type and payload but not itself. The tests go from layout and overflow through
 * reading and truncated input to the text form and the members declared for scripts.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/ClassDecl.h"
#include "net/Packet.h"

namespace redoubt {
namespace {

// Copies the first n bytes for comparison; n must not exceed the buffer's length, as the range is
// not checked.
engine::Bytes Head(const Packet& p, size_t n) {
  auto& bytes = const_cast<Packet&>(p).GetBytes();
  return engine::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// The body must begin with the four type bytes and leave out the length, since Set is given the
// whole vector from index 0.
Packet Incoming(engine::Bytes body) {
  Packet p;
  p.Set(static_cast<int32_t>(body.size()), body, 0);
  return p;
}

TEST(Packet, NewOutgoingPacket) {
  Packet p(7);
  EXPECT_EQ(p.Type(), 7);
  EXPECT_EQ(p.Size(), 4);
  EXPECT_EQ(p.Offset(), 8);
  EXPECT_TRUE(p.Storing());
  // The header is still zero here although the type is 7, because only Finish stores it.
  EXPECT_EQ(p.GetBytes(), engine::Bytes(Packet::BufferSize, 0));
  p.Finish();
  EXPECT_EQ(Head(p, 8), (engine::Bytes{0, 0, 0, 4, 0, 0, 0, 7}));
}

TEST(Packet, NewIncomingPacketIsEmpty) {
  Packet p;
  EXPECT_EQ(p.Type(), 0);
  EXPECT_EQ(p.Size(), 0);
  EXPECT_FALSE(p.Storing());
  EXPECT_TRUE(p.GetBytes().empty());
  EXPECT_EQ(p.ReadInt(), 0);
  // The default character is the digit '0', not a NUL, unlike the zero that the number reads give.
  EXPECT_EQ(p.ReadChar(), u'0');
}

TEST(Packet, FieldLayouts) {
  struct Case {
    const char* what;
    void (*write)(Packet&);
    engine::Bytes bytes;
  } cases[] = {
      {"byte", [](Packet& p) { p.WriteByte(0xAB); }, {0xAB}},
      {"char", [](Packet& p) { p.WriteChar(u'\u4E2D'); }, {0x2D}},  // low 8 bits
      {"short", [](Packet& p) { p.WriteShort(-2); }, {0xFF, 0xFE}},
      {"ushort", [](Packet& p) { p.WriteUShort(65534); }, {0xFF, 0xFE}},
      {"int", [](Packet& p) { p.WriteInt(-2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
      {"uint", [](Packet& p) { p.WriteUInt(0x01020304u); }, {1, 2, 3, 4}},
      {"empty string", [](Packet& p) { p.WriteString(""); }, {0, 0}},
      {"string", [](Packet& p) { p.WriteString("h\xC3\xA9"); }, {0, 3, 'h', 0xC3, 0xA9}},
      {"bytes", [](Packet& p) { p.WriteBytes(engine::Bytes{9, 8}); }, {9, 8}},
      {"block", [](Packet& p) { p.WriteBlock(engine::Bytes{9, 8}); }, {0, 0, 0, 2, 9, 8}},
      {"empty block", [](Packet& p) { p.WriteBlock(engine::Bytes{}); }, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Packet p(1);
    c.write(p);
    EXPECT_EQ(p.Size(), 4 + static_cast<int32_t>(c.bytes.size())) << c.what;
    EXPECT_EQ(p.Offset(), 8 + static_cast<int32_t>(c.bytes.size())) << c.what;
    // The eight leading zeros are the header, unwritten without Finish, and the extra zero at the
    // end proves that the field did not spill into the next byte.
    EXPECT_EQ(Head(p, 8 + c.bytes.size() + 1), [&] {
      engine::Bytes expected(8, 0);
      expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
      expected.push_back(0);
      return expected;
    }()) << c.what;
  }
}

TEST(Packet, FinishedFrame) {
  Packet p(7);
  p.WriteInt(1);
  p.WriteString("\xC3\xA9");
  p.Finish();
  // Four type bytes, four for the int, two for the string's count and two for its UTF-8 bytes make
  // 12; the count is in bytes, not characters.
  EXPECT_EQ(p.Size(), 12);
  EXPECT_EQ(Head(p, 16), (engine::Bytes{0, 0, 0, 0x0C, 0, 0, 0, 7, 0, 0, 0, 1, 0, 2, 0xC3, 0xA9}));
  p.SetType(-1);
  EXPECT_EQ(Head(p, 8), (engine::Bytes{0, 0, 0, 0x0C, 0, 0, 0, 7}));  // only the next Finish writes it
  p.Finish();
  // A second Finish must change nothing: it rewrites the header in place without moving the offset
  // or size.
  p.Finish();
  EXPECT_EQ(Head(p, 8), (engine::Bytes{0, 0, 0, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(p.Size(), 12);
  EXPECT_EQ(p.Offset(), 16);
}

TEST(Packet, WritesPastTheBufferAreRefusedWholly) {
  Packet p(1);
  // The 4096-byte buffer less the 8-byte header leaves 4088 payload bytes, so this loop fills it
  // exactly and the size becomes 4 + 4088 = 4092.
  for (int i = 0; i < 4088; ++i) p.WriteByte(static_cast<uint8_t>(i));
  EXPECT_EQ(p.Size(), 4092);
  EXPECT_THROW(p.WriteByte(1), std::out_of_range);
  EXPECT_EQ(p.Size(), 4092);
  EXPECT_EQ(p.Offset(), 4096);

  Packet q(1);
  q.WriteBytes(engine::Bytes(4085, 0xEE));  // three bytes left
  EXPECT_THROW(q.WriteInt(-1), std::out_of_range);
  EXPECT_EQ(q.Size(), 4 + 4085);
  // Index 4093 is the first free byte, 8 + 4085, where a partial write of the int would have left
  // 0xFF.
  EXPECT_EQ(q.GetBytes()[4093], 0);  // none of its bytes written
  q.WriteShort(-1);                 // what fits still goes in
  EXPECT_THROW(q.WriteString("ab"), std::out_of_range);  // nothing fits: not even the count
  EXPECT_EQ(q.Size(), 4 + 4087);
}

// The count and the body are checked separately. With 8 bytes left, the string's 2-byte count goes
// in and 10 characters no longer fit in the remaining 6, so the write throws but the offset has
// moved by 2. A block behaves the same with its 4-byte count. A caller that catches the exception
// is left with a count that has no body behind it.
TEST(Packet, StringAndBlockKeepTheirCountWhenTheBodyDoesNotFit) {
  Packet p(1);
  p.WriteBytes(engine::Bytes(4080, 0));  // 8 bytes left
  EXPECT_THROW(p.WriteString("0123456789"), std::out_of_range);
  EXPECT_EQ(p.Size(), 4 + 4080 + 2);
  EXPECT_EQ(p.Offset(), 8 + 4080 + 2);

  Packet q(1);
  q.WriteBytes(engine::Bytes(4080, 0));
  EXPECT_THROW(q.WriteBlock(engine::Bytes(10, 1)), std::out_of_range);
  EXPECT_EQ(q.Size(), 4 + 4080 + 4);
}

// The count has two bytes and so ends at 65535. A longer string fails before its count is stored,
// unlike one that merely overruns the buffer.
TEST(Packet, StringsLongerThanTheCountAreRefusedBeforeAnythingIsWritten) {
  Packet p(1);
  EXPECT_THROW(p.WriteString(std::string(70000, 'x')), std::out_of_range);
  EXPECT_EQ(p.Size(), 4);
  EXPECT_EQ(p.Offset(), 8);
}

TEST(Packet, WritesOnAnIncomingPacketAreIgnored) {
  Packet p = Incoming({0, 0, 0, 9, 1, 2});
  const engine::Bytes before = p.GetBytes();
  p.WriteByte(1);
  p.WriteInt(1);
  p.WriteString("abc");
  p.WriteBlock(engine::Bytes{1});
  p.Finish();
  EXPECT_EQ(p.GetBytes(), before);
  EXPECT_EQ(p.Size(), 6);
  EXPECT_EQ(p.Offset(), 4);
}

TEST(Packet, SetCopiesTheFrameBody) {
  engine::Bytes frame = {0xEE, 0, 0, 0, 9, 0, 0, 1, 0, 0xEE};
  Packet p;
  // Start 1 and size 8 pick out the bytes between the two 0xEE markers, so neither may show up in
  // the packet.
  p.Set(8, frame, 1);
  frame[5] = 0x77;  // the packet has its own copy
  EXPECT_EQ(p.Type(), 9);
  EXPECT_EQ(p.Size(), 8);
  EXPECT_EQ(p.Offset(), 4);
  EXPECT_EQ(p.GetBytes(), (engine::Bytes{0, 0, 0, 9, 0, 0, 1, 0}));
  EXPECT_EQ(p.ReadInt(), 256);
  EXPECT_EQ(p.ReadByte(), 0);
  // The int used up the body, offset 8 of 8, so these reads return defaults and leave the offset
  // alone.
  EXPECT_EQ(p.ReadChar(), u'0');
  EXPECT_EQ(p.Offset(), 8);
}

TEST(Packet, SetRejectsFramesOutsideTheBuffer) {
  const engine::Bytes frame(8, 0);
  Packet p;
  // Size and start are checked together: 9 bytes exceed the 8 available, and 8 bytes from index 1
  // would end at 9. A refused Set leaves the packet empty.
  EXPECT_THROW(p.Set(9, frame, 0), std::out_of_range);
  EXPECT_THROW(p.Set(8, frame, 1), std::out_of_range);
  EXPECT_THROW(p.Set(4, frame, -1), std::out_of_range);
  EXPECT_THROW(p.Set(3, frame, 0), std::out_of_range);  // shorter than the type
  EXPECT_EQ(p.Size(), 0);
}

TEST(Packet, ReadsEveryKind) {
  Packet out(3);
  out.WriteByte(200);
  out.WriteChar(u'z');
  out.WriteShort(-300);
  out.WriteUShort(60000);
  out.WriteInt(-70000);
  out.WriteUInt(4000000000u);
  out.WriteString("\xE4\xB8\xAD-ok");
  out.WriteBytes(engine::Bytes{1, 2, 3});
  out.WriteBlock(engine::Bytes{4, 5});
  out.Finish();
  Packet in;
  // Starting at index 4 skips the length, which Size does not count either, so the two line up as
  // a received body.
  in.Set(out.Size(), out.GetBytes(), 4);

  EXPECT_EQ(in.Type(), 3);
  EXPECT_EQ(in.ReadByte(), 200);
  EXPECT_EQ(in.ReadChar(), u'z');
  EXPECT_EQ(in.ReadShort(), -300);
  EXPECT_EQ(in.ReadUShort(), 60000);
  EXPECT_EQ(in.ReadInt(), -70000);
  EXPECT_EQ(in.ReadUInt(), 4000000000u);
  EXPECT_EQ(in.ReadString(), "\xE4\xB8\xAD-ok");
  EXPECT_EQ(in.ReadBytes(3), (engine::Bytes{1, 2, 3}));
  EXPECT_EQ(in.ReadBlock(), (engine::Bytes{4, 5}));
  EXPECT_EQ(in.Offset(), in.Size());
  EXPECT_EQ(in.ReadBlock(), std::nullopt);
  // Asking for zero bytes at the end succeeds with an empty result, while asking for one gives no
  // value.
  EXPECT_EQ(in.ReadBytes(0), engine::Bytes{});
  EXPECT_EQ(in.ReadBytes(1), std::nullopt);
}

TEST(Packet, ReadsAtTheEndGiveDefaultsAndConsumeNothing) {
  Packet p = Incoming({0, 0, 0, 1});
  EXPECT_EQ(p.ReadByte(), 0);
  EXPECT_EQ(p.ReadChar(), u'0');
  EXPECT_EQ(p.ReadShort(), 0);
  EXPECT_EQ(p.ReadUShort(), 0);
  EXPECT_EQ(p.ReadInt(), 0);
  EXPECT_EQ(p.ReadUInt(), 0u);
  EXPECT_EQ(p.ReadString(), "");
  EXPECT_EQ(p.ReadBlock(), std::nullopt);
  EXPECT_EQ(p.Offset(), 4);
}

// Being exactly at the end yields a default, but a number or count that is cut short throws. The
// offset stays at 4, so the leftover bytes are not consumed.
TEST(Packet, MultiByteReadsThatRunPastTheEndThrow) {
  struct Case {
    const char* what;
    engine::Bytes payload;
    void (*read)(Packet&);
  } cases[] = {
      {"short with one byte", {1}, [](Packet& p) { p.ReadShort(); }},
      {"ushort with one byte", {1}, [](Packet& p) { p.ReadUShort(); }},
      {"int with three bytes", {1, 2, 3}, [](Packet& p) { p.ReadInt(); }},
      {"uint with one byte", {1}, [](Packet& p) { p.ReadUInt(); }},
      {"string count with one byte", {1}, [](Packet& p) { p.ReadString(); }},
      {"block count with two bytes", {1, 2}, [](Packet& p) { p.ReadBlock(); }},
  };
  for (const auto& c : cases) {
    engine::Bytes body = {0, 0, 0, 1};
    body.insert(body.end(), c.payload.begin(), c.payload.end());
    Packet p = Incoming(body);
    EXPECT_THROW(c.read(p), std::out_of_range) << c.what;
    EXPECT_EQ(p.Offset(), 4) << c.what;
  }
}

// When the count is whole but the body is short, there is no exception: the string comes back
// empty and the block without a value. The count stays consumed, so the next read begins at the
// body, here with 'a' at offset 6.
TEST(Packet, ShortStringsAndBlocksKeepTheirCountRead) {
  Packet s = Incoming({0, 0, 0, 1, 0, 5, 'a', 'b'});
  EXPECT_EQ(s.ReadString(), "");
  EXPECT_EQ(s.Offset(), 6);
  EXPECT_EQ(s.ReadByte(), 'a');

  Packet b = Incoming({0, 0, 0, 1, 0, 0, 0, 3, 7, 7});
  EXPECT_EQ(b.ReadBlock(), std::nullopt);
  EXPECT_EQ(b.Offset(), 8);

  Packet n = Incoming({0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF});  // a negative block count
  // The four 0xFF bytes read as -1, which is refused as an invalid argument rather than treated as
  // running past the end.
  EXPECT_THROW(n.ReadBlock(), std::invalid_argument);
  EXPECT_THROW(n.ReadBytes(-1), std::invalid_argument);
}

TEST(Packet, InvalidUtf8ReadsAsReplacementCharacters) {
  Packet p = Incoming({0, 0, 0, 1, 0, 4, 'a', 0xFF, 0xC3, 'b'});
  // 0xFF is never valid, and 0xC3 needs a continuation byte that 'b' is not, so each becomes its
  // own U+FFFD and 'b' survives. The literal is split because 'b' would otherwise be read as
  // another hex digit of the escape.
  EXPECT_EQ(p.ReadString(), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
}

TEST(Packet, ToStringListsEveryByte) {
  // Bytes print as lowercase hex without padding, each followed by a comma, including the last.
  EXPECT_EQ(Incoming({0x00, 0x1A, 0x05, 0xFF}).ToString(), "0,1a,5,ff,");
  Packet out(7);
  const std::string text = out.ToString();
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 4096);
  // An outgoing packet lists its whole buffer, not just the used part; before Finish every byte is
  // zero and prints as two characters, "0,".
  EXPECT_EQ(text.size(), 2u * 4096);
}

TEST(ScriptView, PacketDeclaresItsMembers) {
  std::vector<std::string> names;
  for (const auto& m : engine::ClassDescriber::Describe(Packet::StaticClass()))
    if (!m.name.empty()) names.push_back(m.name);
  for (const char* name : {"BufferSize", "Size", "Type", "Storing", "Set", "Finish", "SetType", "GetBytes", "ToString",
                           "ReadByte", "ReadChar", "ReadShort", "ReadUShort", "ReadInt", "ReadUInt", "ReadString",
                           "ReadBytes", "ReadBlock", "WriteByte", "WriteChar", "WriteShort", "WriteUShort", "WriteInt",
                           "WriteUInt", "WriteString", "WriteBytes", "WriteBlock"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  // The loop finds missing names and this total finds extra ones, so declaring a new named member
  // means updating both the list and the number.
  EXPECT_EQ(names.size(), 27u);
}

}  // namespace
}  // namespace redoubt
