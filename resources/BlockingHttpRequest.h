// One blocking HTTP GET on libcurl, with the two time-outs the downloader needs: until the response
// starts, and between two reads of the body. The caller sees the final response's head first and then
// the body chunk by chunk (at most kChunkSize bytes each), and can stop after either.
//
// Runs on whatever thread calls Perform (the download worker, or the frame loop for a size probe);
// an instance belongs to that one thread. HTTPS certificates are always verified.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Bytes.h"

namespace redoubt {

struct HttpResponseHead {
  long status = 0;
  int64_t contentLength = -1;  // -1 when the server announced none
  std::string contentRange;    // "bytes 1000-4999/5000", or empty
  std::string etag;
  std::string lastModified;

  // The validator that ties a partial file to this content: a strong ETag, else Last-Modified.
  std::string Validator() const;
  // The first byte of a "bytes a-b/n" range, or -1 when there is none or it does not parse.
  int64_t RangeStart() const;
  // The whole size "n" of a "bytes a-b/n" range, or -1 when unknown ("*") or missing.
  int64_t RangeTotal() const;
};

class BlockingHttpRequest {
 public:
  static constexpr size_t kChunkSize = 16384;

  enum class Outcome {
    Complete,  // the whole body arrived
    Stopped,   // a callback answered false, or `keepGoing` was cleared
    Failed,    // connection, protocol or time-out failure; see error
  };
  struct Result {
    Outcome outcome = Outcome::Failed;
    std::string error;
  };

  // `timeoutMs`: until the response head has arrived; `readWriteTimeoutMs`: the longest wait for the
  // next bytes of the body. A negative value sets no limit.
  BlockingHttpRequest(std::string url, int timeoutMs, int readWriteTimeoutMs);

  // Asks for the bytes from `offset` to the end ("Range: bytes=offset-"), 64-bit.
  void SetRangeFrom(int64_t offset) { rangeFrom_ = offset; }
  // Sent as If-Range with the range: a server whose content changed answers with the whole file.
  void SetIfRange(std::string validator) { ifRange_ = std::move(validator); }
  // Fails the transfer when it averages fewer than `bytesPerSecond` over `seconds` (a server that
  // drips bytes never trips the read time-out). 0 turns it off.
  void SetMinimumRate(int64_t bytesPerSecond, int seconds) {
    minRate_ = bytesPerSecond;
    rateSeconds_ = seconds;
  }
  // Fails the transfer when it has not ended `ms` after it started, whatever arrives. 0 or less: none.
  void SetDeadline(int ms) { deadlineMs_ = ms; }

  using HeadHandler = std::function<bool(const HttpResponseHead&)>;
  using BodyHandler = std::function<bool(engine::ByteView)>;
  // Blocks until the transfer ends. `keepGoing`, if given, is polled between chunks and while waiting.
  Result Perform(const HeadHandler& onHead, const BodyHandler& onBody, const std::atomic<bool>* keepGoing = nullptr);

 private:
  std::string url_;
  int timeoutMs_;
  int readWriteTimeoutMs_;
  int64_t rangeFrom_ = 0;
  std::string ifRange_;
  int64_t minRate_ = 0;
  int rateSeconds_ = 0;
  int deadlineMs_ = -1;
};

}  // namespace redoubt
