/*
 * Runs one TCP connection at a time: it resolves a host, connects, reads a handshake seed and then
 * exchanges encoded, length-prefixed frames, with separate threads for connecting, receiving and
 * sending. Control goes from Connect through ConnectWorker and OnConnected to StartWorkers;
 * SetClient enters at that last step with a ready socket. Connect and SetClient raise the
 * generation number, and workers compare their own copy with it to learn that they were replaced.
 * Connect, read and write failures go through HandleError to CloseConnection, which picks the
 * event to fire.
 */
#include "net/ConnectionProxy.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "engine/Log.h"
#include "engine/Settings.h"

namespace redoubt {
namespace {

using engine::Log;

// Bounds how long a pending connect goes without noticing that it was closed or replaced, and so
// how long a new Connect may wait to join the old thread.
constexpr auto kConnectPollSlice = std::chrono::milliseconds(20);

// Widened to unsigned before shifting, so a high first byte cannot overflow an int. 00 00 01 00
// gives 256; a first byte of 80 or more gives a negative number, which the frame length check
// refuses.
int32_t BigEndian(const uint8_t* p) {
  return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]);
}

std::string Str(size_t n) { return std::to_string(n); }

// Names under ".invalid" never resolve; they are answered here so no lookup leaves the machine.
bool IsReservedInvalidName(std::string name) {
  // Taken as unsigned char because tolower is undefined for negative values other than EOF.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  // A fully qualified name may end in a dot: "Host.INVALID." is compared as "host.invalid".
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name == "invalid" || (name.size() > 8 && name.ends_with(".invalid"));
}

// Shared by all connections in the process; null selects SystemResolve.
std::atomic<ConnectionProxy::Resolver> resolver{nullptr};

std::vector<std::vector<uint8_t>> Resolve(const std::string& host, int32_t port) {
  // Loaded once, so the null test and the call see the same resolver even if SetResolver runs in
  // between.
  const ConnectionProxy::Resolver r = resolver.load();
  return r ? r(host, port) : ConnectionProxy::SystemResolve(host, port);
}

}  // namespace

// The host's addresses, IPv6 ones first, each as the raw bytes of a socket address.
std::vector<std::vector<uint8_t>> ConnectionProxy::SystemResolve(const std::string& host, int32_t port) {
  if (IsReservedInvalidName(host)) throw std::runtime_error("No such host is known: " + host);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The service is a port in digits, so no service name lookup is wanted.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
    throw std::runtime_error(std::string(::gai_strerror(rc)) + ": " + host);
  // Two lists put IPv6 first while keeping the system's order within each family.
  std::vector<std::vector<uint8_t>> v6, v4;
  for (addrinfo* a = found; a; a = a->ai_next) {
    // The bytes are copied because freeaddrinfo releases the list they lie in.
    auto* bytes = reinterpret_cast<const uint8_t*>(a->ai_addr);
    (a->ai_family == AF_INET6 ? v6 : v4).emplace_back(bytes, bytes + a->ai_addrlen);
  }
  ::freeaddrinfo(found);
  v6.insert(v6.end(), v4.begin(), v4.end());
  if (v6.empty()) throw std::runtime_error("No address for host: " + host);
  return v6;
}

// A replacement must keep to SystemResolve's contract: throw rather than return an empty list,
// since Connect takes the first address untested, and give each entry as a complete socket
// address, since its family is read straight from the bytes.
void ConnectionProxy::SetResolver(Resolver r) { resolver.store(r); }

namespace {

int FamilyOf(const std::vector<uint8_t>& address) { return reinterpret_cast<const sockaddr*>(address.data())->sa_family; }

// Non-blocking, so that connect returns at once and ConnectWorker can poll in slices; it is
// switched to blocking once connected.
std::shared_ptr<TcpSocket> NewSocket(int family) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
  auto socket = std::make_shared<TcpSocket>(fd);
  socket->SetNoDelay(true);
  return socket;
}

template <class F>
void Invoke(const F& callback) {
  if (callback) callback();
}

}  // namespace

// The workers are started with shared_from_this, which needs a shared_ptr that already owns the
// object, so instances are made here.
std::shared_ptr<ConnectionProxy> ConnectionProxy::Create() { return std::shared_ptr<ConnectionProxy>(new ConnectionProxy()); }

// Each worker holds a shared_ptr to this object, so a live connection keeps it alive until Close
// or an error ends the workers. The last reference may therefore be dropped on a worker thread,
// which Finish then detaches instead of joining.
ConnectionProxy::~ConnectionProxy() {
  if (auto socket = client_.exchange(nullptr)) socket->Shutdown();
  sendThreadEvent.Set();
  Finish(TakeThreads());
}

ConnectionProxy::Limits ConnectionProxy::CurrentLimits() {
  Limits limits;
  limits.mask = Pike::GENIUS_NUMBER();
  // A setting of 0 is raised to 4, the smallest frame length ReceiveWorker accepts, and the upper
  // end keeps the limit within the signed 32-bit length field.
  limits.maxFrame = std::clamp<int64_t>(engine::Settings::Current().Integer("net_max_frame_bytes", kDefaultMaxFrameBytes),
                                        4, INT32_MAX);
  return limits;
}

// Connect and SetClient call this with mutex_ held. Moving the handles out leaves the members
// empty, so no other caller can join the same thread again.
std::vector<std::thread> ConnectionProxy::TakeThreads() {
  std::vector<std::thread> threads;
  for (auto* t : {&connectThread_, &receiveThread_, &sendThread_})
    if (t->joinable()) threads.push_back(std::move(*t));
  return threads;
}

// Waits for threads of an ended connection; the calling thread may be one of them.
void ConnectionProxy::Finish(std::vector<std::thread> threads) {
  // Must run without mutex_: a worker that is ending may need that lock in HandleError, and
  // joining it while holding the lock would deadlock.
  for (auto& t : threads) {
    if (t.get_id() == std::this_thread::get_id()) t.detach();
    else t.join();
  }
}

std::string ConnectionProxy::host() const {
  std::lock_guard lock(mutex_);
  return host_;
}

int32_t ConnectionProxy::port() const {
  std::lock_guard lock(mutex_);
  return port_;
}

// Address lookup and the wait for old threads happen on the calling thread; only the TCP connect
// runs on the worker. Failures are not thrown to the caller but reach HandleError.
void ConnectionProxy::Connect(const std::string& host, int32_t port) {
  Limits limits;
  std::string settingsError;
  try {
    limits = CurrentLimits();
  } catch (const std::exception& e) {
    // Kept for later: HandleError ignores an error unless its generation is current and the status
    // is Connecting or Working, so the new attempt must be registered first.
    settingsError = e.what();
  }

  uint64_t generation;
  std::shared_ptr<TcpSocket> old;
  std::vector<std::thread> oldThreads;
  {
    std::lock_guard lock(mutex_);
    // Raised before the old socket is shut down, so that errors from the old workers carry an
    // outdated generation and are ignored.
    generation = generation_.load() + 1;
    generation_.store(generation);
    m_sendContext.store(nullptr);  // none until the handshake: packets wait for it
    host_ = host;
    port_ = port;
    status_.store(WorkingStatus::Connecting);
    old = client_.exchange(nullptr);
    oldThreads = TakeThreads();
  }
  sendThreadEvent.Set();  // an earlier send thread wakes and ends
  Log::Info("[WarNet.Connect] Connect(" + host + ":" + std::to_string(port) + ")");
  if (old) old->Shutdown();
  Finish(std::move(oldThreads));
  try {
    if (!settingsError.empty()) throw std::runtime_error(settingsError);
    auto addresses = Resolve(host, port);
    bool ipv6 = FamilyOf(addresses.front()) == AF_INET6;
    Log::Info(ipv6 ? "[WarNet.Connect]client.BeginConnect ipv6 async..." : "[WarNet.Connect]client.BeginConnect async...");
    auto socket = NewSocket(FamilyOf(addresses.front()));
    {
      std::lock_guard lock(mutex_);
      // Both tests are needed: a newer Connect changes the generation, while Close leaves it alone
      // and changes only the status.
      if (!IsCurrent(generation) || status_.load() != WorkingStatus::Connecting) return;  // closed meanwhile
      client_.store(socket);
    }
    std::thread worker([self = shared_from_this(), generation, addresses = std::move(addresses), limits]() mutable {
      self->ConnectWorker(generation, std::move(addresses), limits);
    });
    std::lock_guard lock(mutex_);
    if (IsCurrent(generation)) connectThread_ = std::move(worker);
    else worker.detach();  // already replaced: it sees that and ends at once
  } catch (const std::exception& e) {
    HandleError(generation, e.what());
  }
}

// Tries the addresses in order (IPv6 first), each with a socket of its own family.
void ConnectionProxy::ConnectWorker(uint64_t generation, std::vector<std::vector<uint8_t>> addresses, Limits limits) {
  std::string failure = "no address to connect to";
  bool first = true;
  for (const auto& address : addresses) {
    std::shared_ptr<TcpSocket> socket;
    try {
      // The first socket was made and published by Connect, so a Close that comes before this
      // thread runs can already shut it down.
      if (first) {
        socket = client_.load();
      } else {
        socket = NewSocket(FamilyOf(address));  // a socket whose connect failed cannot be used again
        std::lock_guard lock(mutex_);
        if (!IsCurrent(generation) || status_.load() != WorkingStatus::Connecting) return;
        client_.store(socket);
      }
      first = false;
      if (!socket) return;  // closed meanwhile; the ending was reported by Close
      int rc = ::connect(socket->fd(), reinterpret_cast<const sockaddr*>(address.data()),
                         static_cast<socklen_t>(address.size()));
      int error = rc == 0 ? 0 : errno;
      // An interrupted connect goes on in the background, just like one in progress, so both are
      // waited for by polling.
      while (error == EINPROGRESS || error == EINTR) {
        if (!IsCurrent(generation) || client_.load() != socket) return;
        pollfd fd{socket->fd(), POLLOUT, 0};
        int ready = ::poll(&fd, 1, static_cast<int>(kConnectPollSlice.count()));
        if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
        if (ready > 0) {
          // Writable means finished, not successful. SO_ERROR overwrites error and so ends the
          // loop: 0 for a connection, or ECONNREFUSED, for example, which moves on to the next
          // address.
          socklen_t length = sizeof error;
          ::getsockopt(socket->fd(), SOL_SOCKET, SO_ERROR, &error, &length);
        }
      }
      if (!IsCurrent(generation) || client_.load() != socket) return;  // closed by its owner: already reported
      if (error == 0) {
        // From here on the receive and send threads rely on calls that block.
        socket->SetBlocking(true);
        OnConnected(generation, socket, limits);
        return;
      }
      failure = std::system_error(error, std::generic_category(), "connect").what();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  // Reached when no address worked; only the last failure is reported.
  HandleError(generation, failure);
}

void ConnectionProxy::OnConnected(uint64_t generation, const std::shared_ptr<TcpSocket>& socket, Limits limits) {
  {
    std::lock_guard lock(mutex_);
    if (!IsCurrent(generation) || status_.load() != WorkingStatus::Connecting || client_.load() != socket) return;
    // Set before the workers start, because their loops end as soon as the status is not Working.
    status_.store(WorkingStatus::Working);
  }
  StartWorkers(generation, socket, limits);
  Log::Info("[WarNet.Connect]client Connected...");
}

// Takes over a socket that is already connected, skipping Connecting. Limits are read first, so a
// settings error is thrown to the caller before the current connection is touched.
void ConnectionProxy::SetClient(std::shared_ptr<TcpSocket> socket) {
  Limits limits = CurrentLimits();
  uint64_t generation;
  std::shared_ptr<TcpSocket> old;
  std::vector<std::thread> oldThreads;
  {
    std::lock_guard lock(mutex_);
    generation = generation_.load() + 1;
    generation_.store(generation);
    m_sendContext.store(nullptr);
    status_.store(WorkingStatus::Working);
    old = client_.exchange(socket);
    oldThreads = TakeThreads();
  }
  sendThreadEvent.Set();
  if (old) old->Shutdown();
  Finish(std::move(oldThreads));
  StartWorkers(generation, socket, limits);
}

void ConnectionProxy::StartWorkers(uint64_t generation, const std::shared_ptr<TcpSocket>& socket, Limits limits) {
  std::vector<std::thread> old;
  {
    std::lock_guard lock(mutex_);
    for (auto* t : {&receiveThread_, &sendThread_})
      if (t->joinable()) old.push_back(std::move(*t));
  }
  Finish(std::move(old));  // an earlier connection's workers, already told to end
  try {
    // The queue first: the handshake may complete, and its handler send, before this returns.
    sendQueue_.store(std::make_shared<SyncQueue<PacketPtr>>());
    std::thread receive([self = shared_from_this(), generation, socket, limits] {
      self->ReceiveWorker(generation, socket, limits);
    });
    std::thread send([self = shared_from_this(), generation, socket] { self->SendWorker(generation, socket); });
    std::lock_guard lock(mutex_);
    // A newer connection may have begun while the threads were being created. Their handles must
    // then not replace its own; they are detached and end by their generation test, kept valid by
    // the reference they hold.
    if (IsCurrent(generation)) {
      receiveThread_ = std::move(receive);
      sendThread_ = std::move(send);
    } else {
      receive.detach();
      send.detach();
    }
  } catch (const std::exception& e) {
    HandleError(generation, e.what());
  }
}

// Reads until size bytes are in, since one read may return fewer. On each outcome got holds the
// bytes that did arrive, which callers put in their messages. The socket is compared before each
// read, so a closed or replaced connection stops here.
ConnectionProxy::ReadEnd ConnectionProxy::ReadExactly(const std::shared_ptr<TcpSocket>& socket, StreamReader& stream,
                                                      uint8_t* data, size_t size, size_t& got, std::string& error) {
  got = 0;
  while (got < size) {
    if (client_.load() != socket) return ReadEnd::Disconnected;
    size_t n;
    try {
      n = stream.ReadSome(data + got, size - got);
    } catch (const std::exception& e) {
      error = e.what();
      return ReadEnd::Failed;
    }
    if (n == 0) return ReadEnd::NoBytes;
    got += n;
  }
  return ReadEnd::Done;
}

ConnectionProxy::ReadEnd ConnectionProxy::ReadBody(const std::shared_ptr<TcpSocket>& socket, StreamReader& stream,
                                                   engine::Bytes& body, size_t size, size_t& got, std::string& error) {
  // Grown as the bytes arrive, not to the announced length at once: a length costs nothing to send.
  size_t done = 0;
  ReadEnd end = ReadEnd::Done;
  while (done < size && end == ReadEnd::Done) {
    // The buffer is reused from frame to frame and only grows. For a frame of 100 bytes in a
    // buffer of 64, the first pass reads 64, then the buffer grows and reading goes on from byte
    // 64. GrownSize must return more than the current size, or the loop would not advance.
    if (done == body.size()) body.resize(StreamReader::GrownSize(body.size(), size));
    end = ReadExactly(socket, stream, body.data() + done, std::min(size, body.size()) - done, got, error);
    done += got;
  }
  got = done;
  return end;
}

void ConnectionProxy::ReceiveWorker(uint64_t generation, std::shared_ptr<TcpSocket> socket, Limits limits) {
  static const std::string kNoBytes = "[NET] stream not available";
  uint8_t header[4];
  engine::Bytes body(kInitialBodyBuffer);
  size_t got = 0;
  std::string error;
  StreamReader stream(*socket);

  // The handshake arrives unencoded as three big-endian words, the third being the seed. It is
  // read into the body buffer, which must therefore start with at least 12 bytes.
  switch (ReadExactly(socket, stream, body.data(), 12, got, error)) {
    case ReadEnd::Done: break;
    case ReadEnd::Disconnected: return HandleError(generation, "[NET]  stream.Read, Error nread(" + Str(got) + ") != size_int(8) ");
    case ReadEnd::NoBytes: return HandleError(generation, kNoBytes);
    case ReadEnd::Failed: return HandleError(generation, "[NET] stream.Read, catch:" + error);
  }
  if (BigEndian(&body[0]) != 8 || BigEndian(&body[4]) != 0) return;  // not our server: stay silent
  auto seed = static_cast<uint32_t>(BigEndian(&body[8]));
  Pike::Ctx receiveContext;
  try {
    Pike::ctx_init(seed, receiveContext, limits.mask);
    // Both directions start from the same seed but advance separately, so each worker has a
    // context of its own.
    auto sendContext = std::make_shared<Pike::Ctx>();
    Pike::ctx_init(seed, *sendContext, limits.mask);
    // Stored before the event is set: a send thread that woke and found no context would go back
    // to waiting with the wake-up spent.
    m_sendContext.store(std::move(sendContext));
    sendThreadEvent.Set();  // packets that waited for the keystream go now
    Log::Info("[WarNet.Connect]client Shake Finish...");
    Invoke(onConnectEvent);
  } catch (const std::exception& e) {
    Log::Error(e.what());
    return;
  }

  while (status_.load() == WorkingStatus::Working && IsCurrent(generation)) {
    switch (ReadExactly(socket, stream, header, 4, got, error)) {
      case ReadEnd::Done: break;
      case ReadEnd::Disconnected: return HandleError(generation, "[NET]  stream.Read, Error nread(" + Str(got) + ") != size_int(4) ");
      case ReadEnd::NoBytes: return HandleError(generation, kNoBytes);
      case ReadEnd::Failed: return HandleError(generation, "[NET] stream.Read, catch:" + error);
    }
    // Header and body go through the same context in the order they arrived; skipping or repeating
    // bytes would garble everything after them.
    Pike::ctx_encode(receiveContext, header, 4);
    int32_t length = BigEndian(header);
    // The length counts the body without its own 4 bytes. Checking it before ReadBody keeps a
    // negative or huge value from being used as a size.
    if (length < 4 || length > limits.maxFrame)
      return HandleError(generation, "[NET] frame length " + std::to_string(length) + " is outside 4 to " +
                                         std::to_string(limits.maxFrame));
    auto size = static_cast<size_t>(length);
    switch (ReadBody(socket, stream, body, size, got, error)) {
      case ReadEnd::Done: break;
      case ReadEnd::Disconnected:
        return HandleError(generation, "[NET] stream.Read, Error nread(" + Str(got) + ") != len(" + Str(size) + ") ");
      case ReadEnd::NoBytes: return HandleError(generation, kNoBytes);
      case ReadEnd::Failed: return HandleError(generation, "[NET] stream.Read, Error " + error + " ");
    }
    Pike::ctx_encode(receiveContext, body.data(), length);
    auto packet = std::make_shared<Packet>();
    packet->Set(length, body, 0);
    // A failing handler costs only its own packet; the connection goes on with the next frame.
    try {
      if (onReceiveEvent) onReceiveEvent(std::move(packet));
    } catch (const std::exception& e) {
      Log::Error(std::string("[NET] onReceiveEvent failed: ") + e.what());
    }
    // Limits delivery to at most 1000 frames a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Each wake-up drains the whole queue, so several Sends may share one signal. The loop condition
// is tested again after each round, which is how an ending signalled through the same event is
// noticed.
void ConnectionProxy::SendWorker(uint64_t generation, std::shared_ptr<TcpSocket> socket) {
  while (status_.load() == WorkingStatus::Working && IsCurrent(generation)) {
    sendThreadEvent.Wait();
    auto queue = sendQueue_.load();
    // Before the handshake there is no keystream the server would share: the packets wait.
    while (queue && m_sendContext.load()) {
      std::optional<PacketPtr> next = queue->TryPop();
      if (!next) break;
      try {
        Packet& p = **next;
        p.Finish();
        auto context = m_sendContext.load();
        auto stream = client_.load();
        // A packet must not go out on a socket other than the one this worker was started for.
        // After a Close the stream is null, and HandleError drops the resulting error quietly.
        if (stream != socket) throw std::runtime_error("[NET] stream closed");
        auto length = static_cast<size_t>(p.Size()) + 4;
        engine::Bytes& bytes = p.GetBytes();
        // Size is tested by itself because the cast wraps for negative values: a Size of -1 would
        // give a length of 3. A Size of 10 gives 14 bytes on the wire.
        if (p.Size() < 4 || length > bytes.size()) throw std::length_error("[NET] not an outgoing packet");
        // Encodes in place, so the packet holds wire bytes afterwards; a caller must not read it
        // or queue it again once it was passed to Send.
        Pike::ctx_encode(*context, bytes.data(), static_cast<int64_t>(length));
        stream->WriteAll(engine::ByteView(bytes.data(), length));
      } catch (const std::exception& e) {
        return HandleError(generation, e.what());
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Returns without waiting for the network. A null packet, or one sent before any connection has
// started its workers, is dropped without notice.
void ConnectionProxy::Send(PacketPtr p) {
  auto queue = sendQueue_.load();
  if (!queue || !p) return;
  if (!m_sendContext.load() && queue->Size() >= kMaxWaitingForHandshake) return;  // a peer that never shakes hands
  queue->Push(std::move(p));
  sendThreadEvent.Set();
}

void ConnectionProxy::Close() { CloseConnection(std::nullopt); }

// Without a generation it ends whatever connection is current; with one, it does nothing if that
// connection was replaced. Threads are not joined here, since the caller may be one of them: the
// next Connect or SetClient, or the destructor, collects them.
void ConnectionProxy::CloseConnection(std::optional<uint64_t> generation) {
  WorkingStatus was;
  {
    std::lock_guard lock(mutex_);
    if (generation && !IsCurrent(*generation)) return;
    if (auto socket = client_.exchange(nullptr)) socket->Shutdown();
    // Only the call that finds Working or Connecting fires an event, so a second Close is silent.
    was = status_.load();
    if (was == WorkingStatus::Working || was == WorkingStatus::Connecting) status_.store(WorkingStatus::Close);
    // After the status: a send thread that wakes and looks again must find it changed, or it
    // would wait for good with the wake-up spent.
    sendThreadEvent.Set();
  }
  // Called after the lock is released, on the thread that ended the connection, so a handler may
  // itself call Connect or host.
  if (was == WorkingStatus::Working) Invoke(onCloseEvent);
  else if (was == WorkingStatus::Connecting) Invoke(onConnectErrorEvent);
}

void ConnectionProxy::HandleError(uint64_t generation, const std::string& why) {
  {
    // A worker failing because its owner closed the connection (the blocked read returns nothing,
    // the stream is gone) is the close itself, not a connection error. Close changes the status
    // under this lock before the read can fail, so that failure always finds it changed.
    std::lock_guard lock(mutex_);
    if (!IsCurrent(generation)) return;
    WorkingStatus now = status_.load();
    if (now != WorkingStatus::Working && now != WorkingStatus::Connecting) return;
  }
  Log::Error("[CONNECT ERROR]" + why);
  // Passes the generation on because the lock was released above: if a new Connect slipped in, its
  // connection must not be closed for an old error.
  CloseConnection(generation);
}

}  // namespace redoubt
