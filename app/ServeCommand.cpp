// `redoubt serve`: the reference game server for development and tests. Without a handler of its own
// it echoes every packet back. Stops cleanly on SIGINT or SIGTERM.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "app/Settings.h"
#include "engine/Log.h"
#include "net/GameServer.h"

namespace app {
namespace {

struct ServeOptions {
  std::string address = "127.0.0.1";
  int port = 0;
  int64_t seed = -1;
  bool encode = false;
  bool quiet = false;
  std::string settings;
};

int Serve(const ServeOptions& options) {
  LoadSettings(options.settings);
  if (options.quiet) engine::Log::SetEcho(false);
  // Blocked before any thread starts, so every thread inherits the mask and only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  redoubt::EchoHandler echo;
  redoubt::GameServer::Options serverOptions;
  serverOptions.address = options.address;
  serverOptions.port = static_cast<uint16_t>(options.port);
  if (options.seed >= 0) serverOptions.seed = static_cast<uint32_t>(options.seed);
  serverOptions.encode = options.encode;
  redoubt::GameServer server(serverOptions, echo);
  std::printf("redoubt serve: listening on %s:%u\n", options.address.c_str(), server.port());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  std::printf("redoubt serve: %s, stopping (%zu clients connected, %llu served)\n", signal == SIGINT ? "SIGINT" : "SIGTERM",
              server.sessionCount(), static_cast<unsigned long long>(server.acceptedCount()));
  server.Stop();
  std::printf("redoubt serve: stopped\n");
  std::fflush(stdout);
  return 0;
}

void AddServeCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<ServeOptions>();
  CLI::App* cmd = app.add_subcommand("serve", "Run the reference game server (echoes every packet back)");
  cmd->add_option("--port", options->port, "Port to listen on (0: any free port, printed at start)")
      ->required()
      ->check(CLI::Range(0, 65535));
  cmd->add_option("--address", options->address, "Numeric address to listen on")->capture_default_str();
  cmd->add_option("--seed", options->seed, "Handshake seed for every client (default: random per client)")
      ->check(CLI::Range(int64_t{0}, int64_t{UINT32_MAX}));
  cmd->add_flag("--encode", options->encode, "Send the encrypted handshake packet after the handshake");
  cmd->add_flag("--quiet", options->quiet, "Do not echo the log to standard error");
  cmd->add_option("--settings", options->settings, "Settings file (default: the development settings)");
  cmd->callback([&run, options] { run = [options] { return Serve(*options); }; });
}

}  // namespace

REDOUBT_COMMAND(40, AddServeCommand);

}  // namespace app
