// Arbitrary bytes as a game server's stream into the connection's receive path (the receive thread
// behind SetClient, over a local socket pair). The first byte picks the form:
//   bit 0 set: a valid handshake first (seed from bytes 1-4), so the frame reader is reached;
//   bit 1 set: the rest enciphered with the server's keystream, so the fuzzer controls the plain
//              frame lengths, types and payloads rather than their enciphered form.
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "net/ConnectionProxy.h"
#include "net/Pike.h"
#include "net/TcpSocket.h"

using namespace redoubt;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Settings::SetCurrent(engine::Settings::Parse(
      R"({"macro_key": "fuzzMac09", "script_key": "fuzz06", "table_key": "fuzz007", "genius_number": 12345,
          "gm_password_hash": "pbkdf2-sha256$120000$Xb4wgcDBczTwFMObyQLt+Q==$fLFUWOwZPZNB9UGAL172DGqCHVN585kkisz+dR1rYQo=", "user_center_client_key": "-", "bugly_app_id_android": "-",
          "bugly_app_id_ios": "-", "net_max_frame_bytes": 1048576})",
      "fuzz settings"));
  engine::Log::SetEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t form = data[0];
  engine::Bytes stream;
  const uint8_t* rest = data + 1;
  size_t restSize = size - 1;
  uint32_t seed = 0;
  if (form & 1) {
    for (int i = 0; i < 4 && restSize > 0; ++i, ++rest, --restSize) seed = (seed << 8) | *rest;
    stream = {0, 0, 0, 8, 0, 0, 0, 0, uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed)};
  }
  size_t plainStart = stream.size();
  stream.insert(stream.end(), rest, rest + restSize);
  if ((form & 3) == 3) {
    Pike::Ctx server;
    Pike::ctx_init(seed, server);
    Pike::ctx_encode(server, stream.data() + plainStart, static_cast<int64_t>(stream.size() - plainStart));
  }
  // Whether the receive thread goes on past the handshake (else it ends silently or at the end).
  bool shakes = stream.size() >= 12 && std::memcmp(stream.data(), "\0\0\0\x08\0\0\0\0", 8) == 0;

  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  auto server = std::make_shared<TcpSocket>(fds[0]);
  auto cp = ConnectionProxy::Create();
  cp->onReceiveEvent = [](std::shared_ptr<Packet> p) {
    p->ReadInt();
    p->ReadString();
    p->ReadBlock();
  };
  cp->SetClient(std::make_shared<TcpSocket>(fds[1]));
  std::thread writer([&] {
    try {
      server->WriteAll(stream);
    } catch (const std::exception&) {
      // the connection closed first
    }
    ::shutdown(server->fd(), SHUT_WR);
  });
  writer.join();
  if (shakes || stream.size() < 12) {
    // The reader meets the end of the stream (or a broken frame) and closes.
    for (int i = 0; i < 20000 && cp->status() != WorkingStatus::Close; ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  cp->Close();
  while (cp.use_count() > 1) std::this_thread::sleep_for(std::chrono::microseconds(100));
  return 0;
}
