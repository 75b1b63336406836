// Runs the real command-line tools (gzip, openssl, md5sum, sha1sum) that the codecs must agree with.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testkit/TestKit.h"

namespace redoubt::tools {

// Runs `command` through the shell; fails the test when it does not exit with 0.
inline void RunTool(const std::string& command) {
  const int status = std::system((command + " 2>&1").c_str());
  ASSERT_EQ(status, 0) << command;
}

inline std::filesystem::path RedoubtBinary() { return testkit::BinaryDir() / "app/redoubt"; }

// Runs the redoubt executable with `args` (shell words) to its end; its exit status and its output
// (both streams).
inline std::pair<int, std::string> RunRedoubt(const std::string& args) {
  const std::string command = "'" + RedoubtBinary().string() + "' " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  return {status, out};
}

// Starts the redoubt executable with `args`, its output (both streams) into `output`; the pid.
inline pid_t SpawnRedoubt(const std::vector<std::string>& args, const std::filesystem::path& output = "/dev/null") {
  std::vector<std::string> all{RedoubtBinary().string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for the process; its exit code, or 128 + the signal that ended it.
inline int WaitForExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
