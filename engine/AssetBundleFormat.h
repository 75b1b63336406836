// The asset bundle file format (docs/bundle-format.md): the reader's checks and the writer that the
// content tools use. Everything here is pure data work, safe on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/AssetKinds.h"
#include "engine/Bytes.h"

namespace engine {

struct BundleEntry {
  std::string name;       // asset name, or the path of a scene
  std::string className;  // the class it loads as
  AssetKind kind = AssetKind::Text;
  bool deflated = false;  // stored bytes are a zlib stream of rawSize bytes
  uint64_t offset = 0;    // from the start of the data region
  uint64_t storedSize = 0;
  uint64_t rawSize = 0;
  uint32_t crc = 0;       // CRC-32 of the stored bytes
};

struct BundleToc {
  std::string name;
  std::vector<std::string> dependencies;
  std::vector<BundleEntry> entries;
  size_t dataStart = 0;  // offset of the data region in the file
};

struct BundleHeader {
  uint64_t fileSize = 0;
  uint32_t tocSize = 0;
  uint32_t tocCrc = 0;
};

namespace bundle_format {
inline constexpr char kMagic[8] = {'R', 'D', 'B', 'U', 'N', 'D', 'L', 'E'};
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kHeaderSize = 36;
inline constexpr uint64_t kMaxRawSize = uint64_t{1} << 30;  // per asset
inline constexpr size_t kMaxNameLength = 4096;

// Checks a bundle image's header, table and bounds and reads its table; false with `error` set when
// it is not a bundle, of another version, truncated or damaged. Entry contents are checked when
// they are read (ReadEntry), so that opening costs no more than reading the file.
bool Parse(ByteView image, BundleToc& toc, std::string* error);
// The same in two steps, for files read piecewise: the first kHeaderSize bytes (fewer for a short
// file) with the file's actual size, then the table's bytes.
bool ParseHeader(ByteView head, uint64_t actualSize, BundleHeader& header, std::string* error);
bool ParseTable(ByteView table, const BundleHeader& header, BundleToc& toc, std::string* error);
// Parse and every entry's checksum (tools, and callers that want the whole file checked at once).
bool Verify(ByteView image, std::string* error);
// The raw bytes of an entry of an image that Parse accepted, after checking its checksum (inflated
// when deflated); false with `error` set when they are damaged.
bool ReadEntry(ByteView image, const BundleToc& toc, const BundleEntry& entry, Bytes& out, std::string* error);
// Whether an entry's stored bytes match its checksum (false with `error` set).
bool CheckEntry(ByteView stored, const BundleEntry& entry, std::string* error);
// ReadEntry for an entry's stored bytes read from elsewhere.
bool DecodeEntry(ByteView stored, const BundleEntry& entry, Bytes& out, std::string* error);
}  // namespace bundle_format

// Builds bundle files. The same assets always give byte-identical output: entries are ordered by
// name and kind whatever order they were added in.
class BundleWriter {
 public:
  explicit BundleWriter(std::string bundleName);

  // Bundles that must be loaded for this one's cross-bundle references (kept in order, no repeats).
  void AddDependency(std::string bundleName);
  // An asset of `kind` with its stored form (see AssetKinds.h). Serialised assets take their class
  // from the document. Text and JSON kinds are deflated when that makes them smaller.
  void Add(std::string name, AssetKind kind, Bytes content);
  void AddScene(std::string path, Bytes sceneJson) { Add(std::move(path), AssetKind::Scene, std::move(sceneJson)); }
  // A file whose kind follows from its extension; named like the file without extension unless
  // `name` is given. False with `error` set for an unknown extension or an unreadable file.
  bool AddFile(const std::filesystem::path& file, std::string* error, std::string name = {});

  // The finished image; an empty result with `error` set when two assets share a name and kind.
  Bytes Build(std::string* error = nullptr) const;
  // Writes the image atomically (a temporary file renamed over the target).
  bool WriteFile(const std::filesystem::path& file, std::string* error = nullptr) const;

 private:
  struct Pending {
    std::string name;
    AssetKind kind;
    std::string className;
    Bytes content;
  };
  std::string name_;
  std::vector<std::string> dependencies_;
  std::vector<Pending> assets_;
};

}  // namespace engine
