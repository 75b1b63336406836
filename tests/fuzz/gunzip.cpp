// Script files and downloads arrive gzip-compressed: decompressing arbitrary bytes either fails with
// a FormatError or gives data that survives a round trip.
#include <cstdint>
#include <cstdlib>

#include "resources/FormatError.h"
#include "resources/LuaZipHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const engine::Bytes plain = redoubt::LuaZipHelper::GetDecompressBytes(engine::ByteView(data, size));
    if (redoubt::LuaZipHelper::GetDecompressBytes(redoubt::LuaZipHelper::GetCompressBytes(plain)) != plain) std::abort();
  } catch (const redoubt::FormatError&) {
  }
  return 0;
}
