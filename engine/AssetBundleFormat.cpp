/*
 * Writes asset bundles as one byte image and reads them back with bounds and checksum tests. An
 * image is a fixed header, then a table of names and entries, then the stored bytes of the entries
 * end to end. Reading goes in that order: ParseHeader proves the sizes, ParseTable relies on them
 * to prove each entry's range, and DecodeEntry relies on those ranges to check and unpack one
 * asset. BundleWriter collects assets in memory, and its Build lays out the same fields in the
 * same order, so a change to either side needs the matching change in the other.
 */
#include "engine/AssetBundleFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#include "engine/SerializedAsset.h"
#include "engine/anim/SkeletonData.h"

namespace engine {
namespace {

// ---------------------------------------------------------------------------------------------
// Little-endian primitives

void PutU8(Bytes& b, uint8_t v) { b.push_back(v); }
// Low byte first whatever the machine's own order: 0x1234 is stored as 34 12.
void PutU16(Bytes& b, uint16_t v) {
  for (int i = 0; i < 2; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU64(Bytes& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The length goes first as 32 bits with no terminator, which is the form Cursor::Str reads.
void PutStr(Bytes& b, const std::string& s) {
  PutU32(b, static_cast<uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
// Overwrites four bytes that must already exist; Build uses it to fill in fields it first wrote as
// zero.
void SetU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void SetU64(Bytes& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Each piece continues from the previous crc, so the result equals one pass over the whole input.
// Empty input gives 0.
uint32_t Crc(ByteView bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // crc32 takes a 32-bit length; feed large inputs in pieces.
  size_t done = 0;
  while (done < bytes.size()) {
    size_t n = std::min<size_t>(bytes.size() - done, 1u << 30);
    crc = crc32(crc, bytes.data() + done, static_cast<uInt>(n));
    done += n;
  }
  return static_cast<uint32_t>(crc);
}

// Reads forward through a view it does not own, so the bytes must outlive it. pos_ never passes
// the end, which keeps remaining() from wrapping. A failed fixed-width read moves nothing and
// leaves the output unchanged.
class Cursor {
 public:
  explicit Cursor(ByteView b) : b_(b) {}
  bool U8(uint8_t& v) { return Raw(&v, 1); }
  bool U16(uint16_t& v) {
    uint8_t x[2];
    if (!Raw(x, 2)) return false;
    v = static_cast<uint16_t>(x[0] | x[1] << 8);
    return true;
  }
  bool U32(uint32_t& v) {
    uint8_t x[4];
    if (!Raw(x, 4)) return false;
    v = 0;
    // Starts at the highest byte: 34 12 00 00 builds up 0, 0, 0x12, then 0x1234.
    for (int i = 3; i >= 0; --i) v = v << 8 | x[i];
    return true;
  }
  bool U64(uint64_t& v) {
    uint8_t x[8];
    if (!Raw(x, 8)) return false;
    v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | x[i];
    return true;
  }
  bool Str(std::string& s) {
    uint32_t n;
    // The length is tested against both the name limit and the bytes left before anything is
    // copied. On failure the four length bytes may already be consumed, so the caller has to give
    // up the parse.
    if (!U32(n) || n > bundle_format::kMaxNameLength || n > remaining()) return false;
    s.assign(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return true;
  }
  size_t remaining() const { return b_.size() - pos_; }

 private:
  bool Raw(uint8_t* out, size_t n) {
    if (remaining() < n) return false;
    std::memcpy(out, b_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  ByteView b_;
  size_t pos_ = 0;
};

// Returns false in every case so that a caller can report and leave in one statement; a null
// `error` drops the text.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Consulted only when writing. Readers go by each entry's own deflated flag, so changing this
// choice leaves existing bundles readable.
bool Compressible(AssetKind kind) { return kind != AssetKind::Texture && kind != AssetKind::AudioClip; }

}  // namespace

// `head` needs at least the first kHeaderSize bytes, and `actualSize` is the length of the whole
// file or image they came from. `header` is written only on success.
bool bundle_format::ParseHeader(ByteView head, uint64_t actualSize, BundleHeader& header, std::string* error) {
  if (head.size() < sizeof kMagic || std::memcmp(head.data(), kMagic, sizeof kMagic) != 0)
    return Fail(error, "not an asset bundle (bad signature)");
  if (head.size() < kHeaderSize) return Fail(error, "truncated bundle (the header is incomplete)");
  Cursor h(head.subspan(sizeof kMagic, kHeaderSize - sizeof kMagic));
  uint32_t version = 0, flags = 0, tocSize = 0, tocCrc = 0, headerCrc = 0;
  uint64_t fileSize = 0;
  // The results can be ignored because the size test above guarantees that all six fields are
  // present.
  h.U32(version);
  h.U32(flags);
  h.U64(fileSize);
  h.U32(tocSize);
  h.U32(tocCrc);
  h.U32(headerCrc);
  // The checksum is the header's last four bytes and covers everything before them, signature
  // included. Testing it before the version makes a flipped bit in the version field report as
  // damage, not as an unsupported version.
  if (Crc(head.first(kHeaderSize - 4)) != headerCrc) return Fail(error, "damaged bundle (header checksum mismatch)");
  if (version != kVersion)
    return Fail(error, "unsupported bundle version " + std::to_string(version) + " (this engine reads version " +
                           std::to_string(kVersion) + ")");
  if (flags != 0) return Fail(error, "unsupported bundle flags");
  if (fileSize != actualSize) {
    if (actualSize < fileSize)
      return Fail(error, "truncated bundle (" + std::to_string(actualSize) + " of " + std::to_string(fileSize) + " bytes)");
    return Fail(error, "damaged bundle (" + std::to_string(actualSize - fileSize) + " unexpected trailing bytes)");
  }
  // Keeps the table inside the file, so that ParseTable can subtract header and table from the
  // file size without wrapping.
  if (tocSize > actualSize - kHeaderSize) return Fail(error, "damaged bundle (table size out of bounds)");
  header = {fileSize, tocSize, tocCrc};
  return true;
}

// Needs a header accepted by ParseHeader. Everything is built in a local table and moved to `toc`
// at the end, so a refusal leaves the caller's table as it was.
bool bundle_format::ParseTable(ByteView tocBytes, const BundleHeader& header, BundleToc& toc, std::string* error) {
  if (tocBytes.size() != header.tocSize || Crc(tocBytes) != header.tocCrc)
    return Fail(error, "damaged bundle (table checksum mismatch)");
  BundleToc out;
  out.dataStart = kHeaderSize + header.tocSize;
  const uint64_t dataSize = header.fileSize - out.dataStart;
  Cursor c(tocBytes);
  uint32_t depCount = 0, entryCount = 0;
  // Each dependency takes at least its 4-byte length, so 100 bytes left can hold at most 25. A
  // larger count is refused before the resize.
  if (!c.Str(out.name) || !c.U32(depCount) || depCount > c.remaining() / 4)
    return Fail(error, "damaged bundle (bad table)");
  out.dependencies.resize(depCount);
  for (auto& d : out.dependencies)
    if (!c.Str(d)) return Fail(error, "damaged bundle (bad dependency list)");
  // An entry takes at least 40 bytes of table, which bounds the count before anything is allocated.
  if (!c.U32(entryCount) || entryCount > c.remaining() / 40) return Fail(error, "damaged bundle (bad entry count)");
  // The 40 bytes are two string lengths (4 + 4), kind, flags and reserved (1 + 1 + 2), three
  // 64-bit sizes (24) and the checksum (4).
  out.entries.resize(entryCount);
  uint64_t expectedOffset = 0;
  std::set<std::pair<std::string, uint8_t>> seen;
  for (auto& e : out.entries) {
    uint8_t kind = 0, eflags = 0;
    uint16_t reserved = 0;
    if (!c.Str(e.name) || !c.Str(e.className) || !c.U8(kind) || !c.U8(eflags) || !c.U16(reserved) || !c.U64(e.offset) ||
        !c.U64(e.storedSize) || !c.U64(e.rawSize) || !c.U32(e.crc))
      return Fail(error, "damaged bundle (bad entry)");
    // Only flag bit 0 has a meaning; a flags value of 2 or 3, or a nonzero reserved field, is
    // refused instead of ignored.
    if (e.name.empty() || !IsValidKind(kind) || (eflags & ~1u) != 0 || reserved != 0)
      return Fail(error, "damaged bundle (bad entry '" + e.name + "')");
    e.kind = static_cast<AssetKind>(kind);
    e.deflated = (eflags & 1u) != 0;
    // The key is name and kind together, so one name may occur once for each kind.
    if (!seen.emplace(e.name, kind).second) return Fail(error, "damaged bundle (entry '" + e.name + "' appears twice)");
    // Entries tile the data region in order, so every stored byte is covered by a checksum.
    if (e.offset != expectedOffset || e.storedSize > dataSize - e.offset)
      return Fail(error, "damaged bundle (entry '" + e.name + "' out of bounds)");
    // rawSize decides how much DecodeEntry allocates, so it is capped here. Bytes stored as they
    // are must have equal sizes.
    if (e.rawSize > kMaxRawSize || (!e.deflated && e.rawSize != e.storedSize))
      return Fail(error, "damaged bundle (entry '" + e.name + "' has a bad size)");
    // Cannot pass dataSize, since storedSize was just tested against the space left; that also
    // keeps the next entry's subtraction from wrapping.
    expectedOffset += e.storedSize;
  }
  if (c.remaining() != 0) return Fail(error, "damaged bundle (unexpected bytes in the table)");
  // Entries of 10 and 20 bytes must sit at offsets 0 and 10 and leave exactly 30 bytes of data; a
  // gap or leftover at the end is refused.
  if (expectedOffset != dataSize) return Fail(error, "damaged bundle (data region does not match its entries)");
  toc = std::move(out);
  return true;
}

// Checks header and table but no entry's content; Verify or DecodeEntry does that.
bool bundle_format::Parse(ByteView image, BundleToc& toc, std::string* error) {
  BundleHeader header;
  // The min keeps the view in range for an image shorter than a header, which ParseHeader then
  // refuses.
  if (!ParseHeader(image.first(std::min(image.size(), kHeaderSize)), image.size(), header, error)) return false;
  return ParseTable(image.subspan(kHeaderSize, header.tocSize), header, toc, error);
}

bool bundle_format::Verify(ByteView image, std::string* error) {
  BundleToc toc;
  if (!Parse(image, toc, error)) return false;
  for (auto& e : toc.entries)
    if (Crc(image.subspan(toc.dataStart + e.offset, e.storedSize)) != e.crc)
      return Fail(error, "damaged bundle (checksum mismatch in '" + e.name + "')");
  return true;
}

// `entry` must come from the table parsed from this same image, because its range is not tested
// again here.
bool bundle_format::ReadEntry(ByteView image, const BundleToc& toc, const BundleEntry& entry, Bytes& out,
                              std::string* error) {
  return DecodeEntry(image.subspan(toc.dataStart + entry.offset, entry.storedSize), entry, out, error);
}

// The checksum covers the stored form, so a compressed entry is checked without inflating it.
bool bundle_format::CheckEntry(ByteView stored, const BundleEntry& entry, std::string* error) {
  if (Crc(stored) != entry.crc) return Fail(error, "damaged bundle (checksum mismatch in '" + entry.name + "')");
  return true;
}

bool bundle_format::DecodeEntry(ByteView stored, const BundleEntry& entry, Bytes& out, std::string* error) {
  if (!CheckEntry(stored, entry, error)) return false;
  if (!entry.deflated) {
    out.assign(stored.begin(), stored.end());
    return true;
  }
  out.resize(entry.rawSize);
  // Goes in as the room available and comes back as the bytes produced. A stream that needs more
  // room fails in uncompress; one that yields less is caught by the size comparison.
  uLongf size = static_cast<uLongf>(entry.rawSize);
  int rc = uncompress(out.data(), &size, stored.data(), static_cast<uLong>(stored.size()));
  if (rc != Z_OK || size != entry.rawSize) {
    out.clear();
    return Fail(error, "damaged bundle (entry '" + entry.name + "' does not inflate)");
  }
  return true;
}

BundleWriter::BundleWriter(std::string bundleName) : name_(std::move(bundleName)) {}

// Keeps the order of first addition, which is the order written to the table; a repeated name is
// ignored.
void BundleWriter::AddDependency(std::string bundleName) {
  if (std::find(dependencies_.begin(), dependencies_.end(), bundleName) == dependencies_.end())
    dependencies_.push_back(std::move(bundleName));
}

// The class name is read from the content before the content is moved away. Names and duplicates
// are not tested until Build.
void BundleWriter::Add(std::string name, AssetKind kind, Bytes content) {
  std::string className;
  if (kind == AssetKind::Serialized) {
    std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    className = SerializedAsset::ClassNameOf(text);
  }
  assets_.push_back({std::move(name), kind, ClassNameForKind(kind, className), std::move(content)});
}

bool BundleWriter::AddFile(const std::filesystem::path& file, std::string* error, std::string name) {
  auto kind = AssetKindForFile(file.filename().string());
  if (!kind) return Fail(error, file.string() + ": no asset kind for this file extension");
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(error, file.string() + ": cannot be read");
  Bytes content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Fail(error, file.string() + ": cannot be read");
  // Settled before the skeleton check, which is given the name too.
  if (name.empty()) name = AssetNameForFile(file.filename().string());
  if (*kind == AssetKind::Skeleton) {
    // A broken skeleton is refused when the bundle is built, not when the game loads it.
    try {
      // The parsed result is discarded; only the exception matters.
      SkeletonData::Parse(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), nullptr, name);
    } catch (const SkeletonFormatError& e) {
      return Fail(error, file.string() + ": " + e.what());
    }
  }
  Add(std::move(name), *kind, std::move(content));
  return true;
}

// Returns an empty image on failure. A successful one is never empty, since it starts with the
// signature, and WriteFile depends on that difference.
Bytes BundleWriter::Build(std::string* error) const {
  std::vector<const Pending*> order;
  for (auto& a : assets_) order.push_back(&a);
  // Sorting makes the entry order independent of the order of Add calls and puts equal name and
  // kind pairs side by side, so the duplicate test need only compare neighbours.
  std::sort(order.begin(), order.end(), [](const Pending* a, const Pending* b) {
    return std::tie(a->name, a->kind) < std::tie(b->name, b->kind);
  });
  for (size_t i = 1; i < order.size(); ++i)
    if (order[i]->name == order[i - 1]->name && order[i]->kind == order[i - 1]->kind) {
      Fail(error, "asset '" + order[i]->name + "' (" + std::string(ToString(order[i]->kind)) + ") is added twice");
      return {};
    }
  for (auto* a : order)
    if (a->name.empty() || a->name.size() > bundle_format::kMaxNameLength) {
      Fail(error, "asset names must have 1 to " + std::to_string(bundle_format::kMaxNameLength) + " bytes");
      return {};
    }

  Bytes data;
  Bytes toc;
  PutStr(toc, name_);
  PutU32(toc, static_cast<uint32_t>(dependencies_.size()));
  for (auto& d : dependencies_) PutStr(toc, d);
  PutU32(toc, static_cast<uint32_t>(order.size()));
  for (auto* a : order) {
    Bytes stored;
    bool deflated = false;
    if (Compressible(a->kind) && !a->content.empty()) {
      // Starts as the worst-case packed size, which compress2 replaces with the size it used.
      // Packing is kept only if strictly smaller: 100 bytes that pack to 100 are stored as they
      // are.
      uLongf bound = compressBound(static_cast<uLong>(a->content.size()));
      Bytes packed(bound);
      if (compress2(packed.data(), &bound, a->content.data(), static_cast<uLong>(a->content.size()), 9) == Z_OK &&
          bound < a->content.size()) {
        packed.resize(bound);
        stored = std::move(packed);
        deflated = true;
      }
    }
    if (!deflated) stored = a->content;
    PutStr(toc, a->name);
    PutStr(toc, a->className);
    PutU8(toc, static_cast<uint8_t>(a->kind));
    PutU8(toc, deflated ? 1 : 0);
    PutU16(toc, 0);
    // The offset is the data size before this entry is appended, which gives the gapless layout
    // ParseTable insists on.
    PutU64(toc, data.size());
    PutU64(toc, stored.size());
    PutU64(toc, a->content.size());
    PutU32(toc, Crc(stored));
    data.insert(data.end(), stored.begin(), stored.end());
  }

  Bytes image(bundle_format::kMagic, bundle_format::kMagic + sizeof bundle_format::kMagic);
  PutU32(image, bundle_format::kVersion);
  PutU32(image, 0);
  PutU64(image, 0);  // file size, below
  PutU32(image, static_cast<uint32_t>(toc.size()));
  PutU32(image, Crc(toc));
  PutU32(image, 0);  // header checksum, below
  // Must come before the checksum, because the size at bytes 16 to 23 lies within the 32 bytes it
  // covers. A table of 100 bytes and data of 50 give kHeaderSize + 150.
  SetU64(image, 16, bundle_format::kHeaderSize + toc.size() + data.size());
  SetU32(image, 32, Crc(ByteView(image).first(32)));
  image.insert(image.end(), toc.begin(), toc.end());
  image.insert(image.end(), data.begin(), data.end());
  return image;
}

// Writes a temporary file beside the target and renames it over, so the target is not touched
// until the whole image has been written.
bool BundleWriter::WriteFile(const std::filesystem::path& file, std::string* error) const {
  std::string problem;
  Bytes image = Build(&problem);
  if (image.empty()) return Fail(error, problem);
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Pushes buffered bytes out so that a late write error shows in the test below, which also
    // catches a failed open. The block closes the stream before the rename.
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      return Fail(error, tmp.string() + ": cannot be written");
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    // The error_code form does not throw, and its result is ignored because the failed rename is
    // what gets reported.
    std::filesystem::remove(tmp, ec);
    return Fail(error, file.string() + ": cannot be replaced");
  }
  return true;
}

}  // namespace engine
