// gzip (RFC 1952) of whole byte arrays and files, through zlib. Host-only.
//
// Decompression accepts any conforming gzip stream, concatenated members included, and throws
// FormatError for anything damaged (not gzip, corrupt, truncated, trailing bytes): it never returns
// part of a stream as if it were the whole.
#pragma once

#include <string_view>

#include "engine/Bytes.h"

namespace redoubt {

class LuaZipHelper {
 public:
  static engine::Bytes GetCompressBytes(engine::ByteView bytes);  // default compression level
  static engine::Bytes GetDecompressBytes(engine::ByteView compressedArray);
  static engine::Bytes UnZipOneFile(engine::ByteView zippedData) { return GetDecompressBytes(zippedData); }
  // Writes the gzip of the whole file `fileToZip` to `zipedFile`, replacing it. On failure logs an
  // error, leaves `zipedFile` as it was and returns false.
  static bool ZipFile(std::string_view fileToZip, std::string_view zipedFile);
};

}  // namespace redoubt
