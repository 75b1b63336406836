// `redoubt debug`: the console of the host's Lua debugger. It connects to the host's loopback port,
// plays the server's part of the handshake, sends each typed line as Lua code (type 99) and prints
// every line the host sends back (type 301).
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "app/Commands.h"
#include "app/Settings.h"
#include "engine/Settings.h"
#include "net/ConnectionProxy.h"
#include "net/ServerSession.h"

namespace app {
namespace {

constexpr int32_t kRunLua = 99;
constexpr int32_t kLuaLine = 301;

struct DebugOptions {
  int port = 13214;
  std::string settings;
};

// Receives the host's side of the conversation. Its methods run on the reader thread, inside
// session.Run, while the main thread is busy with standard input.
class PrintLines : public redoubt::ServerSession::Handler {
 public:
  // Written by the reader thread and read by the input loop, hence atomic.
  std::atomic<bool> ended{false};
  void OnPacket(redoubt::ServerSession&, redoubt::Packet& packet) override {
    if (packet.Type() == kLuaLine) std::printf("%s\n", packet.ReadString().c_str());
    else std::printf("[packet of type %d, %d bytes]\n", packet.Type(), packet.Size() - 4);
    // Output to a pipe is buffered in blocks; the flush makes each line show up at once there too.
    std::fflush(stdout);
  }
  void OnClose(redoubt::ServerSession&, const std::string& why) override {
    std::fprintf(stderr, "redoubt debug: disconnected (%s)\n", why.c_str());
    ended = true;
  }
};

// Two threads share the session: the reader prints what arrives, and this one sends what is typed.
// The loop ends when the host disconnects or the input does, and both ways lead through the same
// Close and join.
int Debug(const DebugOptions& options) {
  LoadSettings(options.settings);
  auto socket = std::shared_ptr<redoubt::TcpSocket>(redoubt::TcpSocket::Connect("127.0.0.1", static_cast<uint16_t>(options.port)));
  std::random_device device;
  redoubt::ServerSession session(socket, device(), redoubt::Pike::GENIUS_NUMBER(),
                                 engine::Settings::Current().Integer("net_max_frame_bytes",
                                                                     redoubt::ConnectionProxy::kDefaultMaxFrameBytes));
  session.SendHandshake(false);
  std::fprintf(stderr, "redoubt debug: connected to 127.0.0.1:%d; each line is run as Lua\n", options.port);
  PrintLines printer;
  // The thread holds references to `session` and `printer`, so both must live until the join at
  // the end.
  std::thread reader([&] { session.Run(printer); });

  // Raw reads with a poll, so a host that goes away ends the tool without waiting for a line.
  std::string pending;
  char chunk[4096];
  while (!printer.ended) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    // The 100 ms limit lets the loop look at `ended` about ten times a second while nobody types.
    // A time-out gives 0 and an interrupted call gives -1; both just go round again.
    if (::poll(&in, 1, 100) <= 0) continue;
    ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // 0 is the end of the input, such as Ctrl-D or a closed pipe, and a negative result is a read
    // error.
    if (n <= 0) break;
    pending.append(chunk, static_cast<size_t>(n));
    // One read may hold several lines or part of one: from "a\nb" the line "a" is sent and "b"
    // waits for the next read. The erase sits in the loop's step so that `continue` on an empty
    // line still removes it.
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      std::string line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      redoubt::Packet packet(kRunLua);
      // A line that cannot be sent is reported and dropped, and the console carries on with the
      // next.
      try {
        packet.WriteString(line);
        session.Send(packet);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "redoubt debug: line not sent: %s\n", e.what());
      }
    }
  }
  // Close comes first because the reader stays in session.Run until the session ends, and join
  // would wait for it.
  session.Close();
  reader.join();
  return 0;
}

void AddDebugCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<DebugOptions>();
  CLI::App* cmd = app.add_subcommand("debug", "Console of the host's Lua debugger on 127.0.0.1");
  // The range keeps the later cast to uint16_t from changing the number.
  cmd->add_option("--port", options->port, "The debugger's port")->capture_default_str()->check(CLI::Range(1, 65535));
  cmd->add_option("--settings", options->settings, "Settings file (default: the development settings)");
  cmd->callback([&run, options] { run = [options] { return Debug(*options); }; });
}

}  // namespace

REDOUBT_COMMAND(50, AddDebugCommand);

}  // namespace app
