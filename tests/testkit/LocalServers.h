// Real HTTP servers on loopback for tests and benchmarks, started and stopped by their owner.
//
//   NginxServer  nginx serving a folder (real range requests, content lengths, sendfile), run as a
//                non-daemon child with its configuration, pid and logs in a temporary prefix.
//   FaultServer  tests/servers/fault_server.py on the same kind of folder, told per request to drop the
//                connection, stall, ignore the range, answer an error status or answer slowly.
//
// Both listen on 127.0.0.1 only, on a free port, and are stopped (SIGTERM, then waited for) when the
// object goes. Constructors throw std::runtime_error when the server does not come up.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// A child process, ended with SIGTERM and waited for on destruction.
class ChildProcess {
 public:
  // With `readFirstLine`, the child's standard output is a pipe and its first line is kept.
  ChildProcess(const std::vector<std::string>& argv, bool readFirstLine);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& firstLine() const { return firstLine_; }
  bool running();
  void Stop();

 private:
  pid_t pid_ = -1;
  std::string firstLine_;
};

// A loopback port nobody listens on right now.
int FreeLoopbackPort();
// Whether something accepts connections on 127.0.0.1:port within `seconds`.
bool WaitForPort(int port, double seconds);

class NginxServer {
 public:
  explicit NginxServer(const std::filesystem::path& root);
  ~NginxServer();
  int port() const { return port_; }
  std::string Url(std::string_view path) const;  // "http://127.0.0.1:<port>" + path

 private:
  std::filesystem::path prefix_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

class FaultServer {
 public:
  struct Request {
    std::string method, path, range, ifRange;
  };

  explicit FaultServer(const std::filesystem::path& root);
  ~FaultServer();
  int port() const { return port_; }
  std::string Url(std::string_view path) const;

  // Replaces the rules (a JSON list, see tests/servers/fault_server.py).
  void SetRules(const std::string& rulesJson);
  // Forgets the rules and the requests seen.
  void Reset();
  // The file requests seen so far, in order.
  std::vector<Request> Requests() const;

 private:
  std::string Control(const std::string& path, const std::string& body) const;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace testkit
