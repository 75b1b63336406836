// `redoubt serve`: the reference game server for development and tests. Without a script it echoes
// every packet back; with --script, a Lua file answers (see ServeScript below). Stops cleanly on
// SIGINT or SIGTERM.
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "app/Commands.h"
#include "app/ConsoleLua.h"
#include "app/FrameLoop.h"
#include "app/Settings.h"
#include "bind/Class.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "net/GameServer.h"
#include "net/SyncQueue.h"
#include "startup/HostSetup.h"

namespace app {
namespace {

using redoubt::Packet;
using redoubt::ServerSession;

// ---------------------------------------------------------------------------------------------------
// Server scripts
// ---------------------------------------------------------------------------------------------------
// A script sets the handlers of `ServeScript.instance()`:
//   server.onConnect = function(client) end            after the handshake
//   server.onPacket  = function(client, packet) end    packet positioned at its first payload byte
//   server.onClose   = function(client) end
// and answers with client:Send(Packet(type)) or ends a client with client:Close(). The sessions'
// threads only queue what happens; the handlers run on the frame loop, in order.

class ServeClient {
  REDOUBT_PLAIN_CLASS(ServeClient)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::id, nullptr>("id");
    d.template property<&Self::peer, nullptr>("peer");
    d.template method<&Self::Send>("Send");
    d.template method<&Self::Close>("Close");
  }
  ServeClient(std::shared_ptr<ServerSession> session, int64_t id) : session_(std::move(session)), id_(id) {}
  int64_t id() const { return id_; }
  std::string peer() const { return session_->peer(); }
  void Send(std::shared_ptr<Packet> p) {
    if (p) session_->Send(*p);
  }
  void Close() { session_->Close(); }

 private:
  // Shared ownership keeps the session object alive for as long as a queued event or the script
  // holds this client, even after the connection has closed.
  std::shared_ptr<ServerSession> session_;
  int64_t id_;
};

class ServeScript {
  REDOUBT_PLAIN_CLASS(ServeScript)
 public:
  using ClientPtr = std::shared_ptr<ServeClient>;
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::instance>("instance");
    d.template field<&Self::onConnect>("onConnect");
    d.template field<&Self::onPacket>("onPacket");
    d.template field<&Self::onClose>("onClose");
  }
  // The one object that the script, the pump and the session threads share. C++ makes the
  // initialization in the first call thread-safe, so it does not matter which thread gets here
  // first.
  static std::shared_ptr<ServeScript> instance() {
    static auto script = std::make_shared<ServeScript>();
    return script;
  }
  // The handlers are plain fields without a lock: the pump calls them on the frame loop, and the
  // session threads touch only the events queue.
  std::function<void(ClientPtr)> onConnect;
  std::function<void(ClientPtr, std::shared_ptr<Packet>)> onPacket;
  std::function<void(ClientPtr)> onClose;

  enum class Kind { Connect, Packet, Close };
  struct Event {
    Kind kind;
    ClientPtr client;
    // Null for Connect and Close; only a Packet event carries one.
    std::shared_ptr<Packet> packet;
  };
  redoubt::SyncQueue<Event> events;
};

// Runs on the sessions' threads: only queues.
class ScriptHandler : public ServerSession::Handler {
 public:
  void OnConnect(ServerSession& session) override {
    // The increment comes first, so ids start at 1, and the atomic counter keeps them distinct
    // when sessions connect on different threads.
    auto client = std::make_shared<ServeClient>(session.shared_from_this(), ++ids_);
    {
      std::lock_guard lock(mutex_);
      // Stored before the event is queued, so that later packets and the close of this session
      // carry the same ServeClient the script got in onConnect.
      clients_[&session] = client;
    }
    Queue({ServeScript::Kind::Connect, client, nullptr});
  }
  void OnPacket(ServerSession& session, Packet& packet) override {
    // The handler runs later on the frame loop, when the session's reference may no longer hold
    // this packet, so the event gets an object of its own. The argument is moved from, and the
    // caller cannot count on its contents afterwards.
    auto copy = std::make_shared<Packet>(std::move(packet));
    Queue({ServeScript::Kind::Packet, Find(session), std::move(copy)});
  }
  void OnClose(ServerSession& session, const std::string&) override {
    ServeScript::ClientPtr client;
    {
      std::lock_guard lock(mutex_);
      client = clients_[&session];
      // The key is the session's address, which a later session may get again, so the entry must
      // not outlive the session. Events still in the queue hold their own pointer to the client
      // and are not affected.
      clients_.erase(&session);
    }
    if (client) Queue({ServeScript::Kind::Close, client, nullptr});
  }

 private:
  ServeScript::ClientPtr Find(ServerSession& session) {
    std::lock_guard lock(mutex_);
    return clients_[&session];
  }
  static void Queue(ServeScript::Event event) { ServeScript::instance()->events.Push(std::move(event)); }
  std::mutex mutex_;
  std::unordered_map<ServerSession*, ServeScript::ClientPtr> clients_;
  std::atomic<int64_t> ids_{0};
};

// Hands the queued events to the script's handlers, every frame.
class ServeScriptPump : public engine::Component {
  REDOUBT_CLASS(ServeScriptPump, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}
  // Empties the queue in one frame rather than taking one event per frame. All clients share the
  // queue, so a connect, two packets and a close that arrived since the last frame make four
  // handler calls here. An event whose handler is unset is dropped.
  void Update() override {
    auto script = ServeScript::instance();
    while (auto event = script->events.TryPop()) {
      switch (event->kind) {
        case ServeScript::Kind::Connect:
          if (script->onConnect) script->onConnect(event->client);
          break;
        case ServeScript::Kind::Packet:
          if (script->onPacket) script->onPacket(event->client, event->packet);
          break;
        case ServeScript::Kind::Close:
          if (script->onClose) script->onClose(event->client);
          break;
      }
    }
  }
};

// ---------------------------------------------------------------------------------------------------
// The command
// ---------------------------------------------------------------------------------------------------
struct ServeOptions {
  std::string address = "127.0.0.1";
  int port = 0;
  // Negative means no fixed seed, as 0 is a valid one. The 64-bit type has room for -1 beside the
  // whole uint32_t range that --seed accepts.
  int64_t seed = -1;
  bool encode = false;
  bool quiet = false;
  size_t maxConnections = 256;
  int idleSeconds = 60;
  std::string script;
  std::string settings;
};

// Blocks SIGINT and SIGTERM in the calling thread (and so in every thread started later), so that only
// sigwait sees them.
sigset_t BlockStopSignals() {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // sigwait needs the signals blocked; left unblocked, their default action would end the process
  // before the server could be stopped.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  return stopSignals;
}

const char* SignalName(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

// The script's frame loop until a stop signal or the script quits; the exit code.
int RunScript(const ServeOptions& options, const sigset_t& stopSignals, std::function<void()> startServer) {
  std::ifstream in(options.script, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "redoubt serve: cannot read %s\n", options.script.c_str());
    return 2;
  }
  engine::Bytes code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  redoubt::InstallHost();
  engine::Engine engine;
  bool failed = false;
  redoubt::SLuaEntry* entry = StartConsoleLua(failed);
  // Must come before the chunk runs, because the script's top-level code looks up ServeScript to
  // set its handlers.
  bind::Export<ServeClient, ServeScript>(entry->lua->state());
  if (!entry->lua->RunChunk(code, "@" + options.script)) return 1;
  engine::GameObject::Create("ServeScript")->AddComponent<ServeScriptPump>();
  startServer();

  std::atomic<int> stopSignal{0};
  std::thread watcher([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    stopSignal = signal;
  });
  FrameLoopLimits limits;
  limits.stop = [&] { return stopSignal.load() != 0; };
  FrameLoopResult result = RunFrames(engine, limits);
  // Sent to the watcher alone. The signal is blocked there, so it stays pending until sigwait
  // takes it, even if the watcher has not got that far. Without it the join below would wait for a
  // signal from outside.
  if (!stopSignal) pthread_kill(watcher.native_handle(), SIGTERM);  // the script quit: end the watcher
  watcher.join();
  if (stopSignal) std::printf("redoubt serve: %s, stopping\n", SignalName(stopSignal));
  // The script's own quit code wins; without one, an error noted in failed still turns the exit
  // code into 1.
  return result.quitCode.value_or(failed ? 1 : 0);
}

int Serve(const ServeOptions& options) {
  LoadSettings(options.settings);
  if (options.quiet) engine::Log::SetEcho(false);
  // New threads inherit the signal mask, so this has to precede the start of the server, the
  // engine and the watcher thread.
  sigset_t stopSignals = BlockStopSignals();

  // Both handlers are declared before the server pointer, so they are destroyed after the server
  // that refers to one of them.
  redoubt::EchoHandler echo;
  ScriptHandler scripted;
  redoubt::GameServer::Options serverOptions;
  serverOptions.address = options.address;
  serverOptions.port = static_cast<uint16_t>(options.port);
  if (options.seed >= 0) serverOptions.seed = static_cast<uint32_t>(options.seed);
  serverOptions.encode = options.encode;
  serverOptions.maxConnections = options.maxConnections;
  serverOptions.idleSeconds = options.idleSeconds;
  std::unique_ptr<redoubt::GameServer> server;
  auto start = [&] {
    // The cast gives both branches of the conditional the common type Handler&, which two
    // different derived classes lack.
    server = std::make_unique<redoubt::GameServer>(
        serverOptions, options.script.empty() ? static_cast<ServerSession::Handler&>(echo) : scripted);
    // Prints server->port() rather than options.port, since port 0 lets the system pick one. The
    // flush matters when stdout is a pipe, where the line would otherwise sit in the buffer.
    std::printf("redoubt serve: listening on %s:%u\n", options.address.c_str(), server->port());
    std::fflush(stdout);
  };

  int code = 0;
  if (options.script.empty()) {
    start();
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::printf("redoubt serve: %s, stopping (%zu clients connected, %llu served)\n", SignalName(signal),
                server->sessionCount(), static_cast<unsigned long long>(server->acceptedCount()));
  } else {
    code = RunScript(options, stopSignals, start);
  }
  // Null when RunScript returned before calling start, because the file could not be read or its
  // chunk failed; no port was opened then.
  if (server) server->Stop();
  std::printf("redoubt serve: stopped\n");
  std::fflush(stdout);
  return code;
}

void AddServeCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<ServeOptions>();
  CLI::App* cmd = app.add_subcommand("serve", "Run the reference game server (echoes every packet back, or runs a script)");
  cmd->add_option("--port", options->port, "Port to listen on (0: any free port, printed at start)")
      ->required()
      ->check(CLI::Range(0, 65535));
  cmd->add_option("--address", options->address, "Numeric address to listen on")->capture_default_str();
  cmd->add_option("--seed", options->seed, "Handshake seed for every client (default: random per client)")
      ->check(CLI::Range(int64_t{0}, int64_t{UINT32_MAX}));
  cmd->add_flag("--encode", options->encode, "Send the encrypted handshake packet after the handshake");
  cmd->add_option("--script", options->script,
                  "Lua file whose ServeScript.instance() handlers (onConnect, onPacket, onClose) answer clients");
  cmd->add_option("--max-connections", options->maxConnections, "Clients served at once; more are closed on arrival")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{100000}));
  cmd->add_option("--idle-timeout", options->idleSeconds, "Seconds a silent client is kept (0: for ever)")
      ->capture_default_str()
      ->check(CLI::Range(0, 86400));
  cmd->add_flag("--quiet", options->quiet, "Do not echo the log to standard error");
  cmd->add_option("--settings", options->settings, "Settings file (default: the development settings)");
  cmd->callback([&run, options] { run = [options] { return Serve(*options); }; });
}

}  // namespace

REDOUBT_COMMAND(40, AddServeCommand);

}  // namespace app
