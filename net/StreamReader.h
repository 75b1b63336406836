// Buffered reads from a socket: one receive call takes whatever has arrived (up to the buffer's
// size), so a stream of small frames costs far fewer system calls than reading field by field.
// Reads as large as the buffer go straight to the caller's memory. One reading thread only.
#pragma once

#include <algorithm>
#include <cstring>

#include "engine/Bytes.h"
#include "net/TcpSocket.h"

namespace redoubt {

class StreamReader {
 public:
  explicit StreamReader(TcpSocket& socket, size_t capacity = 64 * 1024) : socket_(socket), buffer_(capacity) {}

  // Up to `size` bytes: buffered ones first, else from one receive call. 0 at the end of the stream.
  size_t ReadSome(uint8_t* data, size_t size) {
    if (begin_ == end_) {
      if (size >= buffer_.size()) return socket_.ReadSome(data, size);
      begin_ = 0;
      end_ = socket_.ReadSome(buffer_.data(), buffer_.size());
    }
    size_t n = std::min(size, end_ - begin_);
    if (n) std::memcpy(data, buffer_.data() + begin_, n);
    begin_ += n;
    return n;
  }
  // Exactly `size` bytes into `buffer` from index 0; false when the stream ends first. The buffer
  // grows (and never shrinks) only as far as the bytes that have arrived need, at most doubling each
  // time, so a peer that announces a large frame and sends little costs little memory.
  bool ReadFullGrowing(engine::Bytes& buffer, size_t size) {
    for (size_t done = 0; done < size;) {
      if (done == buffer.size()) buffer.resize(GrownSize(buffer.size(), size));
      size_t n = ReadSome(buffer.data() + done, std::min(size, buffer.size()) - done);
      if (n == 0) return false;
      done += n;
    }
    return true;
  }
  // The next size of a buffer of `now` bytes that must end up holding `wanted`.
  static size_t GrownSize(size_t now, size_t wanted) { return std::min(wanted, std::max<size_t>(now * 2, 64 * 1024)); }

  // Exactly `size` bytes; false when the stream ends first.
  bool ReadFull(uint8_t* data, size_t size) {
    for (size_t done = 0; done < size;) {
      size_t n = ReadSome(data + done, size - done);
      if (n == 0) return false;
      done += n;
    }
    return true;
  }

 private:
  TcpSocket& socket_;
  engine::Bytes buffer_;
  size_t begin_ = 0, end_ = 0;
};

}  // namespace redoubt
