// Downloads one URL to one file on a worker thread, resumably.
//
// Bytes go into `to` + ".tmp" and are kept across failures, stops and process restarts; the next run
// asks for the rest with a range request. The first answer's validator (ETag or Last-Modified) is kept
// beside the temporary file (".tmp.validator") and sent as If-Range, so a file that changed on the
// server starts over instead of mixing two versions (Init drops such a partial file at once). A resumed
// answer must be a 206 from the offset; a 200 starts the file over; anything else fails the run. A
// failed run is retried after a second, five times per Init; callbacks run on the frame loop only.
//
// The server is not trusted: a run fails past the announced size (or past the setting
// "download_max_bytes" when none was announced, and at once when the announcement is larger), when
// the transfer stays below "download_min_rate" bytes a second for "download_min_rate_seconds", and
// the blocking size probe of Init gives up after kProbeDeadlineMs whatever arrives.
//
// Threads: one worker per run. The worker writes `curSize` and `status` (until it has set Finish or
// Error) and reads `working` and `totalSize`; the frame loop takes `status` over from then on and
// writes `working`. Everything else belongs to the frame loop; the worker gets copies of what it needs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "engine/Component.h"
#include "resources/DownLoadStatus.h"

namespace redoubt {

class HTTPBreakPointLoader : public engine::Component {
  REDOUBT_CLASS(HTTPBreakPointLoader, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::url>("url");
    d.template field<&Self::to>("to");
    d.template field<&Self::progress, engine::WriteOnly>("progress");
    d.template field<&Self::suc, engine::WriteOnly>("suc");
    d.template field<&Self::err, engine::WriteOnly>("err");
    d.template field<&Self::retryEvent, engine::WriteOnly>("retryEvent");
    d.template property<&Self::GetTotalSize, &Self::SetTotalSize>("totalSize");
    d.template property<&Self::GetCurSize, &Self::SetCurSize>("curSize");
    d.template field<&Self::tmpPath>("tmpPath");
    d.template field<&Self::ReadWriteTimeout>("ReadWriteTimeout");
    d.template field<&Self::Timeout>("Timeout");
    d.template property<&Self::GetStatus, nullptr>("status");
    d.template property<&Self::GetWorking, nullptr>("working");
    d.template field<&Self::retryCount>("retryCount");
    d.template method<&Self::Init>("Init");
    d.template method<&Self::CheckFinish>("CheckFinish");
    d.template method<&Self::BeginLoad>("BeginLoad");
    d.template method<&Self::OnDisable>("OnDisable");
  }

  static constexpr int kMaxRetries = 5;
  static constexpr size_t kChunkSize = 16384;
  static constexpr int kProbeDeadlineMs = 5000;

  std::string url;
  std::string to;
  std::function<void(double)> progress;
  std::function<void()> suc;
  std::function<void()> err;
  std::function<void(int, int)> retryEvent;
  std::string tmpPath;
  int32_t ReadWriteTimeout = 2000;  // ms allowed for each read from the connection (negative: no limit)
  int32_t Timeout = 5000;           // ms allowed until the response starts (negative: no limit)
  int32_t retryCount = 0;

  ~HTTPBreakPointLoader() override;

  int64_t GetTotalSize() const { return totalSize_.load(); }
  void SetTotalSize(int64_t size) { totalSize_.store(size); }
  int64_t GetCurSize() const { return curSize_.load(); }
  void SetCurSize(int64_t size) { curSize_.store(size); }
  DownLoadStatus GetStatus() const { return status_.load(); }
  bool GetWorking() const { return working_.load(); }
  // The validator file kept beside the temporary file.
  std::string validatorPath() const { return tmpPath + ".validator"; }

  // Resets the retries and learns the file size (a blocking GET that reads only the head) and the
  // bytes already in the temporary file. Failures are logged; the sizes then stay as they were.
  void Init();
  // True when `to` exists, or when the temporary file is complete (it is then moved to `to`).
  bool CheckFinish();
  // Starts a worker that downloads the rest (a run still going is stopped first).
  void BeginLoad();

  void OnEnable() override;
  void Update() override;
  // Stops the worker at its next chunk; the run then ends with Error.
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Job {
    std::string url, to, tmpPath, validatorPath;
    std::string refused;  // why these paths may not be written, or empty
    int timeoutMs, readWriteTimeoutMs;
    int64_t maxBytes, minRate;
    int minRateSeconds;
  };
  // Empty when `to` and its temporary files lie inside a writable folder, else the refusal.
  std::string RefusedPaths() const;
  void Download(const Job& job);
  void JoinWorker();
  engine::FrameTask RetryAfterASecond();

  std::atomic<int64_t> totalSize_{-1};
  std::atomic<int64_t> curSize_{0};
  std::atomic<DownLoadStatus> status_{DownLoadStatus::None};
  std::atomic<bool> working_{true};
  std::thread dowloadThread;
  engine::TaskHandle retryTask_;
  bool retryPending_ = false;  // a retry is waiting out its second (restarted by OnEnable if disabled)
};

}  // namespace redoubt
