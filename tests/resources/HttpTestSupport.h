// Shared by the HTTP tests: files of known content, their digests, and stepping frames while real
// transfers run on other threads.
#pragma once

#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "tests/testkit/TestKit.h"

namespace redoubt::testing {

// Sanitizers slow transfers and memory checks down; the big files shrink with them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Points the application's data folder at `folder` while it lives: downloads may only write there.
class DataFolderScope {
 public:
  explicit DataFolderScope(const std::filesystem::path& folder) : saved_(engine::Application::info().persistentDataPath) {
    engine::Application::info().persistentDataPath = folder;
  }
  ~DataFolderScope() { engine::Application::info().persistentDataPath = saved_; }
  DataFolderScope(const DataFolderScope&) = delete;
  DataFolderScope& operator=(const DataFolderScope&) = delete;

 private:
  std::filesystem::path saved_;
};

// `size` pseudo-random bytes from `seed`.
inline void MakeFile(const std::filesystem::path& file, int64_t size, uint32_t seed) {
  std::filesystem::create_directories(file.parent_path());
  std::mt19937 random(seed);
  std::vector<uint32_t> block(16384);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (int64_t left = size; left > 0;) {
    for (auto& w : block) w = static_cast<uint32_t>(random());
    const auto n = static_cast<std::streamsize>(std::min<int64_t>(left, static_cast<int64_t>(block.size() * 4)));
    out.write(reinterpret_cast<const char*>(block.data()), n);
    left -= n;
  }
}

inline std::string Md5OfFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "missing";
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    EVP_DigestUpdate(ctx, buffer.data(), static_cast<size_t>(in.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx, digest, &length);
  EVP_MD_CTX_free(ctx);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0xF]);
  }
  return hex;
}

// Steps frames (each a fixed slice of game time) with short real sleeps between them until `done()`,
// for at most `realSeconds` of real time. Returns whether `done()` became true.
template <class F>
bool StepUntilReal(testkit::TestEngine& engine, F&& done, double realSeconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace redoubt::testing
