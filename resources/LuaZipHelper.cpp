/*
 * Turns byte arrays into gzip streams and back, and writes gzipped copies of files. Both
 * directions loop over zlib, handing it slices that fit its counters and enlarging the output when
 * it runs full. The file operation reads its source whole into memory, compresses it through the
 * byte-array function and moves the result into place by a rename. The byte-array functions report
 * failure by exceptions, which the file operation turns into a log entry and false. Calls share no
 * state.
 */
#include "resources/LuaZipHelper.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/Log.h"
#include "resources/FormatError.h"

namespace redoubt {
namespace {
namespace fs = std::filesystem;

// 15 is the largest deflate window, 2^15 = 32 KiB, so streams made with a smaller one can be read
// as well. Adding 16 tells zlib to write and expect the gzip header and trailer.
constexpr int kGzipWindow = 15 + 16;                 // gzip wrapper only
constexpr size_t kMaxDeflateRatio = 1032;            // deflate's largest possible expansion
constexpr uInt kMaxChunk = std::numeric_limits<uInt>::max();

// zlib counts a buffer in uInt, which is narrower than size_t on 64-bit platforms. With a 32-bit
// uInt, 5 GiB goes in as 4294967295 bytes first and the rest on the next pass.
uInt Chunk(size_t n) { return static_cast<uInt>(std::min<size_t>(n, kMaxChunk)); }

// The gzip trailer ends with the length of the data mod 2^32: a good first guess for the output size,
// bounded so that a lying trailer cannot make us reserve more than the input could ever expand to.
size_t SizeHint(engine::ByteView in) {
  // A gzip member has at least a 10-byte header and an 8-byte trailer; anything shorter gets a
  // plain default and is left for inflate to judge.
  if (in.size() < 18) return 4096;
  const size_t n = in.size();
  // The length is stored little-endian: bytes 00 10 00 00 give 0x1000 = 4096. Widening to uint32_t
  // before the shift keeps a high last byte out of the sign bit of int.
  const uint32_t isize = uint32_t{in[n - 4]} | uint32_t{in[n - 3]} << 8 | uint32_t{in[n - 2]} << 16 | uint32_t{in[n - 1]} << 24;
  // The lower bound of 1 matters because the caller grows by doubling, and 0 would stay 0. For 20
  // input bytes the upper bound is 20 * 1032 = 20640.
  return std::clamp<size_t>(isize, 1, n * kMaxDeflateRatio);
}
}  // namespace

engine::Bytes LuaZipHelper::GetCompressBytes(engine::ByteView bytes) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip: deflate set-up failed");
  engine::Bytes out(deflateBound(&zs, static_cast<uLong>(bytes.size())));
  zs.next_in = const_cast<Bytef*>(bytes.data());
  size_t inLeft = bytes.size();
  int status = Z_OK;
  while (status == Z_OK) {
    if (zs.total_out == out.size()) out.resize(out.size() * 2);  // only for inputs above 4 GiB
    zs.avail_in = Chunk(inLeft);
    zs.next_out = out.data() + zs.total_out;
    zs.avail_out = Chunk(out.size() - zs.total_out);
    const uInt before = zs.avail_in;
    // Z_FINISH is passed only when the slice reaches the end of the input. Empty input satisfies
    // that at once and yields a valid gzip stream of nothing.
    status = deflate(&zs, inLeft == zs.avail_in ? Z_FINISH : Z_NO_FLUSH);
    inLeft -= before - zs.avail_in;
    // Z_BUF_ERROR only says that this pass made no progress, so the loop goes on with fresh buffer
    // space.
    if (status == Z_BUF_ERROR) status = Z_OK;
  }
  const size_t total = zs.total_out;
  deflateEnd(&zs);
  if (status != Z_STREAM_END) throw std::runtime_error("gzip: deflate failed");
  out.resize(total);
  return out;
}

engine::Bytes LuaZipHelper::GetDecompressBytes(engine::ByteView compressedArray) {
  if (compressedArray.empty()) throw FormatError("gzip: the stream is empty");
  z_stream zs{};
  if (inflateInit2(&zs, kGzipWindow) != Z_OK) throw std::runtime_error("gzip: inflate set-up failed");
  engine::Bytes out(SizeHint(compressedArray));
  size_t produced = 0, consumed = 0;
  std::string error;
  for (;;) {
    if (produced == out.size()) out.resize(out.size() * 2);
    zs.next_in = const_cast<Bytef*>(compressedArray.data() + consumed);
    zs.avail_in = Chunk(compressedArray.size() - consumed);
    zs.next_out = out.data() + produced;
    zs.avail_out = Chunk(out.size() - produced);
    const uInt inBefore = zs.avail_in, outBefore = zs.avail_out;
    const int status = inflate(&zs, Z_NO_FLUSH);
    consumed += inBefore - zs.avail_in;
    produced += outBefore - zs.avail_out;
    if (status == Z_STREAM_END) {
      if (consumed == compressedArray.size()) break;
      // The reset makes inflate expect a new gzip header at the next unread byte, while the output
      // carries on after the previous member. Trailing bytes that are no gzip header therefore end
      // in the corrupt error.
      inflateReset(&zs);  // another member follows
      continue;
    }
    if (status == Z_OK) continue;
    if (status == Z_BUF_ERROR && zs.avail_out == 0) continue;  // output full: grow and go on
    // All input is used and there was room to write, yet no end marker came, as when the 8-byte
    // trailer is cut off.
    if (status == Z_BUF_ERROR && consumed == compressedArray.size()) {
      error = "gzip: the stream is truncated";
    } else {
      error = std::string("gzip: the stream is corrupt (") + (zs.msg ? zs.msg : "error " + std::to_string(status)) + ")";
    }
    break;
  }
  inflateEnd(&zs);
  // The throw waits until inflateEnd has freed zlib's memory; the message was copied into a string
  // before that.
  if (!error.empty()) throw FormatError(error);
  out.resize(produced);
  return out;
}

bool LuaZipHelper::ZipFile(std::string_view fileToZip, std::string_view zipedFile) {
  const fs::path source(fileToZip), target(zipedFile);
  try {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + source.string());
    const engine::Bytes plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + source.string());
    const engine::Bytes zipped = GetCompressBytes(plain);
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    fs::path temporary = target;
    temporary += ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(zipped.data()), static_cast<std::streamsize>(zipped.size()));
      // Flushing here brings out write errors, such as a full disk, before the target is replaced.
      if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    // The inner block has already closed the stream; Windows would refuse to rename a file still
    // open for writing.
    fs::rename(temporary, target);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("ZipFile failed: ") + e.what());
    std::error_code ec;
    // The temporary path is out of scope here and is built again by the same rule. The error_code
    // form keeps a failed removal from throwing out of the handler.
    fs::remove(fs::path(std::string(zipedFile) + ".tmp"), ec);
    return false;
  }
}

}  // namespace redoubt
