// Runs the real command-line tools (gzip, openssl, md5sum, sha1sum) that the codecs must agree with.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace redoubt::tools {

// Runs `command` through the shell; fails the test when it does not exit with 0.
inline void RunTool(const std::string& command) {
  const int status = std::system((command + " 2>&1").c_str());
  ASSERT_EQ(status, 0) << command;
}

inline std::string HexOf(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0xF]);
  }
  return hex;
}

}  // namespace redoubt::tools
