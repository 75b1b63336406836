/*
 * Runs HTTP servers as child processes and gives tests URLs that reach them. ChildProcess spawns a
 * program, optionally reads one line of its output, and reaps it; both servers own one and stop
 * their program through it. NginxServer picks a port, writes it into a configuration and retries
 * if that fails, while FaultServer lets its script choose and learns the port from the first
 * output line. Both constructors finish only after a TCP connect has succeeded, so a URL works at
 * once. The fault rules and the request log live in the script and are reached over HTTP.
 */
#include "tests/testkit/LocalServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "tests/testkit/TestKit.h"

extern char** environ;

namespace fs = std::filesystem;

namespace testkit {
namespace {

// Port and address go in network byte order. Port 0 is valid for bind and lets the kernel choose.
sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// create_directory returns false for a folder that already exists, so a taken name leads to
// another draw; other failures throw.
fs::path MakePrefix(const std::string& stem) {
  std::random_device rd;
  for (;;) {
    fs::path p = fs::temp_directory_path() / (stem + std::to_string(rd()));
    if (fs::create_directory(p)) return p;
  }
}

// A libcurl write callback: returning a number other than the bytes received would abort the
// transfer.
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// ChildProcess
// ---------------------------------------------------------------------------------------------------
ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool readFirstLine) {
  // The array borrows the strings of argv, which outlive the spawn call, and must end in a null
  // pointer.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (readFirstLine) {
    if (::pipe(pipeFds) != 0) throw std::runtime_error("cannot create a pipe");
    // The child needs the write end only as its standard output, so both original descriptors are
    // closed there after the duplication.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  }
  const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its own write end: while it stays open, a child that exits without
  // printing a newline would never give end of file.
  if (readFirstLine) ::close(pipeFds[1]);
  if (rc != 0) {
    if (readFirstLine) ::close(pipeFds[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0]);
  }
  if (readFirstLine) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    char c;
    // Polling in slices of 100 ms lets the 15 s deadline be checked while the child is silent.
    // Reading stops at a newline, at end of file or on an error; whatever came before is kept, so
    // the line can be partial or empty.
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{pipeFds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      if (::read(pipeFds[0], &c, 1) != 1 || c == '\n') break;
      firstLine_.push_back(c);
    }
    ::close(pipeFds[0]);
  }
}

ChildProcess::~ChildProcess() { Stop(); }

// Also reaps: with WNOHANG, waitpid returns the pid once the child has ended. The pid is then
// forgotten, because the system may give it to another process that a later Stop must not signal.
bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

// Allows 500 waits of 10 ms, about 5 s, for a clean exit. SIGKILL cannot be caught or ignored, so
// the blocking wait after it is for a process that is going away. A second call does nothing.
void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  for (int i = 0; i < 500; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

// Binds port 0 and asks which port the kernel chose. Closing the socket gives up the reservation,
// so another process can take the port before the caller binds it; NginxServer retries for that
// reason.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = Loopback(0);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no free loopback port");
  }
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Tries at least once, even when `seconds` is 0, then about every 10 ms. It tells that something
// listens there, not which process.
bool WaitForPort(int port, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// ---------------------------------------------------------------------------------------------------
// NginxServer
// ---------------------------------------------------------------------------------------------------
NginxServer::NginxServer(const fs::path& root) : prefix_(MakePrefix("redoubt-nginx-")) {
  const std::string p = prefix_.string();
  for (int attempt = 0; attempt < 5 && !process_; ++attempt) {
    port_ = FreeLoopbackPort();
    std::ofstream conf(prefix_ / "nginx.conf", std::ios::trunc);
    // With no daemon and no separate master, the spawned process is the server itself, so its pid
    // is the one to signal and to check. The temporary paths keep nginx's writes inside the
    // prefix.
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << p << "/nginx.pid;\nerror_log " << p << "/error.log warn;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n  access_log off;\n  sendfile on;\n  default_type application/octet-stream;\n"
         << "  client_body_temp_path " << p << "/body;\n  proxy_temp_path " << p << "/proxy;\n"
         << "  fastcgi_temp_path " << p << "/fastcgi;\n  uwsgi_temp_path " << p << "/uwsgi;\n"
         << "  scgi_temp_path " << p << "/scgi;\n"
         << "  server { listen 127.0.0.1:" << port_ << "; root " << fs::absolute(root).string() << "; }\n}\n";
    conf.close();
    auto child = std::make_unique<ChildProcess>(
        std::vector<std::string>{"nginx", "-p", p, "-e", p + "/error.log", "-c", p + "/nginx.conf"}, false);
    // Another process may be the one answering on this port, so the child must also still be
    // alive. A child that fails either test is stopped when `child` leaves scope, before the next
    // attempt rewrites the configuration with a new port.
    if (WaitForPort(port_, 5) && child->running()) process_ = std::move(child);
  }
  if (!process_) throw std::runtime_error("nginx did not start; see " + p + "/error.log");
}

NginxServer::~NginxServer() {
  // The server is stopped before the folder holding its pid and log files is removed. The
  // error_code overload keeps a failed removal from throwing out of the destructor.
  process_.reset();
  std::error_code ignored;
  fs::remove_all(prefix_, ignored);
}

std::string NginxServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// ---------------------------------------------------------------------------------------------------
// FaultServer
// ---------------------------------------------------------------------------------------------------
FaultServer::FaultServer(const fs::path& root) {
  const std::string script = (SourceDir() / "tests/servers/fault_server.py").string();
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"python3", script, "--root", fs::absolute(root).string()}, true);
  const std::string& line = process_->firstLine();
  // The script announces itself with a line such as "PORT 8123"; skipping the five characters of
  // the prefix leaves "8123" for atoi.
  if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("the fault server did not start: " + line);
  port_ = std::atoi(line.c_str() + 5);
  if (!WaitForPort(port_, 5)) throw std::runtime_error("the fault server does not answer");
}

FaultServer::~FaultServer() = default;

std::string FaultServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// An empty body makes a GET, any other body a POST. libcurl does not copy the POSTFIELDS data, so
// `body` has to live until the transfer ends, as it does here. A transfer error, a timeout after 5
// s or a status other than 200 throws.
std::string FaultServer::Control(const std::string& path, const std::string& body) const {
  std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
  std::string out;
  const std::string url = Url(path);
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for timeouts, which would be a problem in a process with
  // several threads.
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &out);
  if (!body.empty()) curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.c_str());
  long status = 0;
  if (curl_easy_perform(easy.get()) != CURLE_OK ||
      curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
    throw std::runtime_error("the fault server refused " + path);
  return out;
}

void FaultServer::SetRules(const std::string& rulesJson) { Control("/_control/rules", rulesJson); }

// The body is "{}" because an empty one would turn the request into a GET.
void FaultServer::Reset() { Control("/_control/reset", "{}"); }

// Keeps the order of the script's JSON list. A missing field throws, since at() does not supply a
// default.
std::vector<FaultServer::Request> FaultServer::Requests() const {
  std::vector<Request> out;
  for (const auto& r : nlohmann::json::parse(Control("/_control/requests", "")))
    out.push_back({r.at("method"), r.at("path"), r.at("range"), r.at("if_range")});
  return out;
}

}  // namespace testkit
