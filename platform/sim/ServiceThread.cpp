/*
 * Runs posted jobs one at a time on its own thread, each no earlier than its due time. The worker
 * and Drain wait on the same condition variable for different conditions, hence notify_all and a
 * predicate in every wait.
 */
#include "platform/sim/ServiceThread.h"

#include "engine/Log.h"

namespace redoubt::sim {

ServiceThread::ServiceThread(std::chrono::milliseconds latency) : latency_(latency), thread_([this] { Run(); }) {}

ServiceThread::~ServiceThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ServiceThread::Post(Job job) {
  {
    std::lock_guard lock(mutex_);
    // Never before the job ahead of it, so a shorter latency cannot reorder answers.
    auto due = Clock::now() + latency_;
    // If the last job is due at 50 ms and a new one at 12 ms, the new one also becomes due at 50.
    if (!jobs_.empty() && jobs_.back().first > due) due = jobs_.back().first;
    jobs_.emplace_back(due, std::move(job));
  }
  changed_.notify_all();
}

void ServiceThread::SetLatency(std::chrono::milliseconds latency) {
  std::lock_guard lock(mutex_);
  latency_ = latency;
}

void ServiceThread::Drain() {
  std::unique_lock lock(mutex_);
  // A job must not call this: running_ stays true until that job returns.
  changed_.wait(lock, [this] { return stop_ || (jobs_.empty() && !running_); });
}

void ServiceThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    if (changed_.wait_until(lock, jobs_.front().first, [this] { return stop_; })) return;
    Job job = std::move(jobs_.front().second);
    jobs_.pop_front();
    running_ = true;
    // Unlocked so that the job can post further jobs; running_ keeps Drain waiting although the
    // queue may already be empty.
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("simulated service job failed: ") + e.what());
    }
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace redoubt::sim
