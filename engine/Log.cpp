/*
 * Passes log lines to the live captures, standard error and the registered listeners, all held in
 * one process-wide state behind a mutex. A write checks an atomic flag without locking, feeds
 * captures and standard error under the lock, and calls listeners after releasing it. Code that
 * changes captures, listeners or the echo setting must recompute the flag before unlocking, or
 * later writes could be dropped.
 */
#include "engine/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Log::Listener>> listeners;
  std::vector<LogCapture*> captures;
  int nextToken = 1;
  bool echo = true;
  // Whether a line goes anywhere (a capture, the echo or a listener); kept under the mutex, read
  // without it so a quiet log costs a write no lock.
  std::atomic<bool> heard{true};
  // Relaxed order is enough because the flag guards no data: the lists are read again under the
  // mutex. A write racing with a change may act on the old value.
  void Update() { heard.store(!captures.empty() || echo || !listeners.empty(), std::memory_order_relaxed); }
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "error";
    case LogLevel::Warning: return "warning";
    case LogLevel::Info: return "info";
  }
  return "?";
}

void Log::Error(std::string_view text, std::string_view context) { Write(LogLevel::Error, text, context); }
void Log::Warning(std::string_view text, std::string_view context) { Write(LogLevel::Warning, text, context); }
void Log::Info(std::string_view text, std::string_view context) { Write(LogLevel::Info, text, context); }

void Log::Write(LogLevel level, std::string_view text, std::string_view context) {
  auto& s = State();
  if (!s.heard.load(std::memory_order_relaxed)) return;  // a quiet log keeps nothing, copies nothing
  std::vector<Listener> listeners;
  LogEntry entry{level, {}, {}};
  {
    std::lock_guard lock(s.mutex);
    entry.text = text;
    entry.context = context;
    for (LogCapture* capture : s.captures) {
      // Locks nest state first, then capture; the capture's readers take only its own mutex, so
      // the two cannot deadlock.
      std::lock_guard captureLock(capture->mutex_);
      capture->entries_.push_back(entry);
    }
    if (s.captures.empty() && s.echo) {
      if (entry.context.empty())
        std::fprintf(stderr, "[%s] %s\n", ToString(level), entry.text.c_str());
      else
        std::fprintf(stderr, "[%s] %s (%s)\n", ToString(level), entry.text.c_str(), entry.context.c_str());
    }
    listeners.reserve(s.listeners.size());
    // Copies the callables, so a listener removed while a line is being written may still receive
    // that line.
    for (auto& [token, listener] : s.listeners) listeners.push_back(listener);
  }
  // Outside the lock, so a listener may log or remove itself.
  for (auto& listener : listeners) listener(entry);
}

int Log::AddListener(Listener listener) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  int token = s.nextToken++;
  s.listeners.emplace_back(token, std::move(listener));
  s.Update();
  return token;
}

void Log::RemoveListener(int token) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.listeners, [token](const auto& entry) { return entry.first == token; });
  s.Update();
}

void Log::SetEcho(bool echo) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
  s.Update();
}

LogCapture::LogCapture() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(this);
  s.Update();
}

LogCapture::~LogCapture() {
  // Taking the state mutex waits out a write that may be appending to this capture; after the
  // erase no write can find it.
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase(s.captures, this);
  s.Update();
}

std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

int LogCapture::Count(LogLevel level, std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    // An empty fragment is found at position 0 of any text, so it counts every entry at the level.
    return e.level == level && e.text.find(fragment) != std::string::npos;
  }));
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace engine
