// Helpers for the connection tests: a recorder of a connection's callbacks, purpose-built loopback
// peers that speak (or break) the protocol byte by byte, and waiting with a deadline.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/ConnectionProxy.h"
#include "net/Packet.h"
#include "net/Pike.h"
#include "net/TcpSocket.h"
#include "tests/testkit/TestKit.h"

namespace nettest {

using namespace std::chrono_literals;

inline void PutBigEndian(engine::Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Polls `done` until it holds or `timeout` has passed.
template <class F>
bool WaitFor(F&& done, std::chrono::milliseconds timeout = 5000ms) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Counts a connection's callbacks and keeps its packets; safe from the connection's threads.
class Recorder {
 public:
  explicit Recorder(redoubt::ConnectionProxy& cp) {
    cp.onConnectEvent = [this] { Add(connects); };
    cp.onConnectErrorEvent = [this] { Add(connectErrors); };
    cp.onCloseEvent = [this] { Add(closes); };
    cp.onReceiveEvent = [this](std::shared_ptr<redoubt::Packet> p) {
      std::lock_guard lock(mutex);
      packets.push_back(std::move(p));
    };
  }
  int Connects() const { return Get(connects); }
  int ConnectErrors() const { return Get(connectErrors); }
  int Closes() const { return Get(closes); }
  int Endings() const { return ConnectErrors() + Closes(); }
  size_t PacketCount() const {
    std::lock_guard lock(mutex);
    return packets.size();
  }
  std::shared_ptr<redoubt::Packet> PacketAt(size_t i) const {
    std::lock_guard lock(mutex);
    return packets.at(i);
  }

 private:
  void Add(int& counter) {
    std::lock_guard lock(mutex);
    ++counter;
  }
  int Get(const int& counter) const {
    std::lock_guard lock(mutex);
    return counter;
  }
  mutable std::mutex mutex;
  int connects = 0, connectErrors = 0, closes = 0;
  std::vector<std::shared_ptr<redoubt::Packet>> packets;
};

// A loopback server that accepts one client and then runs `script` on its socket in a thread of its
// own — a peer that can send anything, stall or vanish at any byte.
class ScriptedPeer {
 public:
  using Script = std::function<void(redoubt::TcpSocket&)>;
  explicit ScriptedPeer(Script script, const std::string& address = "127.0.0.1")
      : listener_(address, 0), thread_([this, script = std::move(script)] {
          std::unique_ptr<redoubt::TcpSocket> client = listener_.Accept();
          if (!client) return;
          try {
            script(*client);
          } catch (const std::exception&) {
            // the client went away first; the test checks what the client saw
          }
          done_ = true;
          std::unique_lock lock(mutex_);
          release_.wait(lock, [this] { return released_; });
        }) {}
  ~ScriptedPeer() {
    Release();
    listener_.Shutdown();
    thread_.join();
  }
  int32_t port() const { return listener_.port(); }
  bool done() const { return done_; }
  // Lets the peer's socket go (it is held open until then, so a script's end is not a close).
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    release_.notify_all();
  }

 private:
  redoubt::TcpListener listener_;
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::condition_variable release_;
  bool released_ = false;
  std::thread thread_;
};

// The server's side of the keystream for scripted peers.
struct PeerCipher {
  explicit PeerCipher(uint32_t seed) {
    redoubt::Pike::ctx_init(seed, send);
    redoubt::Pike::ctx_init(seed, receive);
  }
  redoubt::Pike::Ctx send, receive;
};

inline engine::Bytes Handshake(uint32_t seed, uint32_t length = 8, uint32_t type = 0) {
  engine::Bytes out;
  PutBigEndian(out, length);
  PutBigEndian(out, type);
  PutBigEndian(out, seed);
  return out;
}

// A frame of `type` and `payload`, enciphered with `ctx`.
inline engine::Bytes Frame(redoubt::Pike::Ctx& ctx, int32_t type, engine::ByteView payload) {
  engine::Bytes out;
  PutBigEndian(out, static_cast<uint32_t>(4 + payload.size()));
  PutBigEndian(out, static_cast<uint32_t>(type));
  out.insert(out.end(), payload.begin(), payload.end());
  redoubt::Pike::ctx_encode(ctx, out);
  return out;
}

// A listener whose accept queue is full: a connect to it stays in progress.
class StalledListener {
 public:
  StalledListener() : listener_("127.0.0.1", 0, 0) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener_.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 16; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      fillers_.push_back(std::make_unique<redoubt::TcpSocket>(fd));
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 200) == 0) {
        stalled_ = true;  // this one's SYN was dropped: the queue is full
        break;
      }
    }
  }
  bool stalled() const { return stalled_; }
  int32_t port() const { return listener_.port(); }

 private:
  redoubt::TcpListener listener_;
  std::vector<std::unique_ptr<redoubt::TcpSocket>> fillers_;
  bool stalled_ = false;
};

// Threads of this process, from the kernel's own list.
inline size_t ThreadCount() {
  size_t n = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The built `redoubt` executable run with `args`, its standard input and output on pipes.
class ToolProcess {
 public:
  explicit ToolProcess(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::string binary = (testkit::BinaryDir() / "app/redoubt").string();
    std::vector<char*> argv{binary.data()};
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      int quiet = ::open("/dev/null", O_WRONLY);  // its progress notes would only clutter the test output
      ::dup2(quiet, STDERR_FILENO);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = ::fdopen(out[0], "r");
  }
  ~ToolProcess() {
    if (pid_ > 0 && !waited_) Stop(SIGKILL);
    if (output_) std::fclose(output_);
    CloseInput();
  }
  // The next line of its output, without the newline; empty at the end.
  std::string ReadLine() {
    char line[4096];
    if (!std::fgets(line, sizeof line, output_)) return {};
    std::string s = line;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  std::string ReadRest() {
    std::string rest;
    char line[4096];
    while (std::fgets(line, sizeof line, output_)) rest += line;
    return rest;
  }
  void Write(const std::string& text) {
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw std::runtime_error("write");
  }
  void CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  pid_t pid() const { return pid_; }
  // Sends `signal` (none for 0) and waits; the exit code, or 128 + the signal that ended it.
  int Stop(int signal = 0) {
    if (signal) ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
  bool waited_ = false;
};

// `redoubt serve` on a free port, with further options.
class ServeProcess : public ToolProcess {
 public:
  explicit ServeProcess(const std::vector<std::string>& options = {})
      : ToolProcess(Args(options)), firstLine_(ReadLine()) {
    auto colon = firstLine_.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("redoubt serve did not start: " + firstLine_);
    port_ = std::stoi(firstLine_.substr(colon + 1));
  }
  int32_t port() const { return port_; }
  const std::string& firstLine() const { return firstLine_; }

 private:
  static std::vector<std::string> Args(const std::vector<std::string>& options) {
    std::vector<std::string> args{"serve", "--port", "0", "--quiet"};
    args.insert(args.end(), options.begin(), options.end());
    return args;
  }
  std::string firstLine_;
  int32_t port_ = 0;
};

// A number field ("VmRSS", "VmHWM" in KiB, "Threads") of a process's /proc status.
inline int64_t ProcStatus(const std::string& pid, const std::string& field) {
  std::string text = testkit::ReadFile("/proc/" + pid + "/status");
  size_t at = text.find("\n" + field + ":");
  if (at == std::string::npos) return -1;
  return std::stoll(text.substr(at + field.size() + 2));
}

}  // namespace nettest
