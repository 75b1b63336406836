// The thread of a simulated platform service: what the real SDK would do on its own threads (network
// round trips, answers from the store) runs here, a little later than it was asked for. Jobs run in
// the order posted; a job posted with a delay waits at least that long. Any thread may post.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace redoubt::sim {

class ServiceThread {
 public:
  using Job = std::function<void()>;
  using Clock = std::chrono::steady_clock;

  explicit ServiceThread(std::chrono::milliseconds latency = std::chrono::milliseconds(2));
  // Stops the thread; jobs not yet run are dropped.
  ~ServiceThread();
  ServiceThread(const ServiceThread&) = delete;
  ServiceThread& operator=(const ServiceThread&) = delete;

  void Post(Job job);
  // How long each answer takes from now on.
  void SetLatency(std::chrono::milliseconds latency);
  // Waits until every job posted so far (and every job those posted) has run.
  void Drain();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<Clock::time_point, Job>> jobs_;
  std::chrono::milliseconds latency_;
  bool running_ = false;  // a job is executing
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace redoubt::sim
