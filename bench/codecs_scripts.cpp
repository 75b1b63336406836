// Reading one 200 KiB script file as the loader does (decipher in place with the script key, then
// gunzip) against plain zlib inflate of the same gzip data into a buffer of the right size.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>

#include "engine/Bytes.h"
#include "engine/Settings.h"
#include "resources/CustomCryptograph.h"
#include "resources/LuaZipHelper.h"

namespace {

// Measures turning a stored script file back into its text. Data builds one Fixture on first use,
// which compresses generated source and enciphers a copy, so all benchmarks share the same gzip
// bytes and the same enciphered file and must leave both unchanged. The decode pair sets decipher
// plus decompress against a bare inflate, while the decipher pair isolates the cipher by timing it
// against the memcpy that restores its input.
constexpr size_t kScriptSize = 200 * 1024;
constexpr std::string_view kSettings = R"({"macro_key": "benchMac9", "script_key": "bench6", "table_key": "bench07",
  "genius_number": 1, "gm_password_hash": "pbkdf2-sha256$120000$Xb4wgcDBczTwFMObyQLt+Q==$fLFUWOwZPZNB9UGAL172DGqCHVN585kkisz+dR1rYQo=", "user_center_client_key": "-", "bugly_app_id_android": "-",
  "bugly_app_id_ios": "-"})";

// Lua-like source: keywords, names and numbers, compressing about as well as real scripts.
std::string ScriptSource() {
  static const char* words[] = {"local ", "function ", "end\n", "return ", "self.", "if ", "then\n", " = ", "nil",
                                "Packet", "(", ")", ", ", "\"panel_", "\"\n", "for i = 1, #list do\n", "  "};
  // The fixed seed and plain remainders, instead of a library distribution, give the same text on
  // every run.
  std::mt19937 rng(11);
  std::string s;
  while (s.size() < kScriptSize) {
    s += words[rng() % std::size(words)];
    if (rng() % 4 == 0) {
      s += 'v';
      s += std::to_string(rng() % 5000);
    }
  }
  // The loop overshoots by up to one word and number. Cutting back to exactly kScriptSize matters
  // because the baseline's output buffer has that size.
  s.resize(kScriptSize);
  return s;
}

struct Fixture {
  engine::Bytes gzip, file;
  std::string key;
  Fixture() {
    // ScriptKey takes no arguments, so the settings that carry the key are made current before it
    // is called.
    engine::Settings::SetCurrent(engine::Settings::Parse(kSettings, "bench settings"));
    key = redoubt::CustomCryptograph::ScriptKey();
    const std::string source = ScriptSource();
    gzip = redoubt::LuaZipHelper::GetCompressBytes(engine::AsBytes(source));
    file = gzip;
    redoubt::CustomCryptograph::Encrypt(file, key);
    // The check deciphers a copy, since Decrypt works in place and file has to stay enciphered for
    // the benchmarks.
    engine::Bytes copy = file;
    redoubt::CustomCryptograph::Decrypt(copy, key);
    if (engine::ToText(redoubt::LuaZipHelper::GetDecompressBytes(copy)) != source) {
      std::cerr << "script round trip failed\n";
      std::abort();
    }
  }
};
const Fixture& Data() {
  static const Fixture fixture;
  return fixture;
}

void ScriptDecode_Baseline(benchmark::State& state) {
  const Fixture& f = Data();
  engine::Bytes out(kScriptSize);
  for (auto _ : state) {
    z_stream zs{};
    // 15 is zlib's largest window, and adding 16 makes it expect a gzip header and trailer.
    inflateInit2(&zs, 15 + 16);
    zs.next_in = const_cast<Bytef*>(f.gzip.data());
    zs.avail_in = static_cast<uInt>(f.gzip.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    // The output buffer fits the text exactly, so one call has to reach the end of the stream; a
    // data error or a short buffer stops the program.
    if (inflate(&zs, Z_NO_FLUSH) != Z_STREAM_END) std::abort();
    inflateEnd(&zs);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScriptSize));
}

// What the loader does with a file read whole: decipher in place, then decompress.
void ScriptDecode_Host(benchmark::State& state) {
  const Fixture& f = Data();
  for (auto _ : state) {
    // A fresh copy each time, because deciphering overwrites it. The copying is part of the
    // measured time.
    engine::Bytes bytes = f.file;
    redoubt::CustomCryptograph::Decrypt(bytes, f.key);
    engine::Bytes plain = redoubt::LuaZipHelper::GetDecompressBytes(bytes);
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScriptSize));
}

// The cipher alone, on the file's bytes.
void ScriptDecipher_Baseline(benchmark::State& state) {
  const Fixture& f = Data();
  engine::Bytes bytes = f.file;
  for (auto _ : state) {
    std::memcpy(bytes.data(), f.file.data(), bytes.size());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file.size()));
}

void ScriptDecipher_Host(benchmark::State& state) {
  const Fixture& f = Data();
  engine::Bytes bytes = f.file;
  for (auto _ : state) {
    // Puts the enciphered bytes back; otherwise the second iteration would decipher text that is
    // already plain. The baseline does the same copy, so the difference between the two is the
    // cipher's own cost.
    std::memcpy(bytes.data(), f.file.data(), bytes.size());
    redoubt::CustomCryptograph::Decrypt(bytes, f.key);
    benchmark::DoNotOptimize(bytes.data());
  }
  // Counts the compressed file's bytes, not kScriptSize as the decode pair does, so throughput
  // compares only within each pair.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file.size()));
}

BENCHMARK(ScriptDecode_Baseline);
BENCHMARK(ScriptDecode_Host);
BENCHMARK(ScriptDecipher_Baseline);
BENCHMARK(ScriptDecipher_Host);

}  // namespace

BENCHMARK_MAIN();
