// The game connection against plain sockets, both talking to the reference server (GameServer, the
// code behind `redoubt serve`) on loopback:
//   Throughput_*  256 KiB frames from the server: ConnectionProxy (receive thread, packets, callback)
//                 against a plain blocking reader that deciphers the same stream with Pike.
//                 PlainReaderSleeping1ms adds the proxy's 1 ms pause after each frame to the plain
//                 reader, to show what that pause costs.
//   RoundTrip_*   a small packet sent, echoed and received: ConnectionProxy (send queue and thread,
//                 receive thread, callback) against a plain socket ping-pong; PlainSleeping1ms again
//                 adds the pause after each received frame.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "net/ConnectionProxy.h"
#include "net/GameServer.h"
#include "net/Pike.h"
#include "net/TcpSocket.h"

namespace {

using namespace redoubt;

constexpr size_t kBigFrame = 256 * 1024;
constexpr int32_t kFramesPerRound = 16;
constexpr int32_t kFloodRequest = 1, kBig = 2, kPing = 5;
constexpr std::string_view kSettings = R"({"macro_key": "benchMac9", "script_key": "bench6", "table_key": "bench07",
  "genius_number": 2654435769, "gm_password_hash": "pbkdf2-sha256$120000$Xb4wgcDBczTwFMObyQLt+Q==$fLFUWOwZPZNB9UGAL172DGqCHVN585kkisz+dR1rYQo=", "user_center_client_key": "-", "bugly_app_id_android": "-",
  "bugly_app_id_ios": "-"})";

// Echoes, except that a flood request (one int: a count) answers with that many 256 KiB frames.
class BenchHandler : public ServerSession::Handler {
 public:
  BenchHandler() : big_(kBigFrame) {
    big_[3] = kBig;
    for (size_t i = 4; i < big_.size(); ++i) big_[i] = static_cast<uint8_t>(i * 7);
  }
  void OnPacket(ServerSession& s, Packet& p) override {
    if (p.Type() != kFloodRequest) return echo_.OnPacket(s, p);
    for (int32_t n = p.ReadInt(); n > 0; --n) s.SendFrame(big_);
  }

 private:
  engine::Bytes big_;  // type, then payload: kBigFrame bytes after the length field
  EchoHandler echo_;
};

GameServer& Server() {
  static BenchHandler handler;
  static GameServer* server = [] {
    engine::Settings::SetCurrent(engine::Settings::Parse(kSettings, "bench settings"));
    engine::Log::SetEcho(false);
    return new GameServer({}, handler);  // lives for the process
  }();
  return *server;
}

uint32_t BigEndian(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }

// The plain baseline: a blocking socket, the handshake, and Pike by hand.
class PlainClient {
 public:
  explicit PlainClient(uint16_t port) : socket_(TcpSocket::Connect("127.0.0.1", port)) {
    uint8_t handshake[12];
    socket_->ReadFull(handshake, 12);
    Pike::ctx_init(BigEndian(handshake + 8), send_);
    Pike::ctx_init(BigEndian(handshake + 8), receive_);
  }
  void Send(Packet& p) {
    p.Finish();
    engine::Bytes frame(p.GetBytes().begin(), p.GetBytes().begin() + p.Size() + 4);
    Pike::ctx_encode(send_, frame);
    socket_->WriteAll(frame);
  }
  // One frame's body into `body`; its type.
  int32_t Read(engine::Bytes& body) {
    uint8_t header[4];
    socket_->ReadFull(header, 4);
    Pike::ctx_encode(receive_, header, 4);
    body.resize(BigEndian(header));
    socket_->ReadFull(body.data(), body.size());
    Pike::ctx_encode(receive_, body);
    return static_cast<int32_t>(BigEndian(body.data()));
  }

 private:
  std::unique_ptr<TcpSocket> socket_;
  Pike::Ctx send_, receive_;
};

// A ConnectionProxy whose callback counts packets and wakes the benchmark thread.
class ProxyClient {
 public:
  explicit ProxyClient(uint16_t port) : cp_(ConnectionProxy::Create()) {
    cp_->onConnectEvent = [this] { Count(); };
    cp_->onReceiveEvent = [this](std::shared_ptr<Packet> p) {
      benchmark::DoNotOptimize(p->GetBytes().data());
      Count();
    };
    cp_->Connect("127.0.0.1", port);
    WaitFor(1);
  }
  ~ProxyClient() {
    cp_->Close();
    while (cp_.use_count() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Send(std::shared_ptr<Packet> p) { cp_->Send(std::move(p)); }
  void WaitFor(int64_t count) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return received_ >= count; });
  }
  int64_t received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void Count() {
    {
      std::lock_guard lock(mutex_);
      ++received_;
    }
    cv_.notify_one();
  }
  std::shared_ptr<ConnectionProxy> cp_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int64_t received_ = 0;
};

std::shared_ptr<Packet> FloodRequest() {
  auto p = std::make_shared<Packet>(kFloodRequest);
  p->WriteInt(kFramesPerRound);
  return p;
}

std::shared_ptr<Packet> Ping() {
  auto p = std::make_shared<Packet>(kPing);
  p->WriteInt(1);
  p->WriteInt(2);
  return p;
}

void PlainThroughput(benchmark::State& state, bool sleepAfterFrame) {
  PlainClient client(Server().port());
  engine::Bytes body;
  for (auto _ : state) {
    client.Send(*FloodRequest());
    for (int i = 0; i < kFramesPerRound; ++i) {
      if (client.Read(body) != kBig) state.SkipWithError("unexpected frame");
      if (sleepAfterFrame) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  state.SetBytesProcessed(state.iterations() * kFramesPerRound * static_cast<int64_t>(kBigFrame));
}

void Throughput_Baseline(benchmark::State& state) { PlainThroughput(state, false); }
void Throughput_PlainReaderSleeping1ms(benchmark::State& state) { PlainThroughput(state, true); }

void Throughput_ConnectionProxy(benchmark::State& state) {
  ProxyClient client(Server().port());
  int64_t expected = client.received();
  for (auto _ : state) {
    client.Send(FloodRequest());
    client.WaitFor(expected += kFramesPerRound);
  }
  state.SetBytesProcessed(state.iterations() * kFramesPerRound * static_cast<int64_t>(kBigFrame));
}

void PlainRoundTrip(benchmark::State& state, bool sleepAfterFrame) {
  PlainClient client(Server().port());
  engine::Bytes body;
  for (auto _ : state) {
    client.Send(*Ping());
    if (client.Read(body) != kPing) state.SkipWithError("unexpected frame");
    if (sleepAfterFrame) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void RoundTrip_Baseline(benchmark::State& state) { PlainRoundTrip(state, false); }
void RoundTrip_PlainSleeping1ms(benchmark::State& state) { PlainRoundTrip(state, true); }

void RoundTrip_ConnectionProxy(benchmark::State& state) {
  ProxyClient client(Server().port());
  int64_t expected = client.received();
  for (auto _ : state) {
    client.Send(Ping());
    client.WaitFor(++expected);
  }
}

}  // namespace

BENCHMARK(Throughput_Baseline)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Throughput_ConnectionProxy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Throughput_PlainReaderSleeping1ms)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RoundTrip_Baseline)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundTrip_ConnectionProxy)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundTrip_PlainSleeping1ms)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
