#include "engine/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Log::Listener>> listeners;
  std::vector<LogCapture*> captures;
  int nextToken = 1;
  bool echo = true;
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
  std::vector<Listener> listeners;
  LogEntry entry{level, {}, {}};
  {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // A quiet log nobody listens to keeps nothing: the line need not even be copied.
    if (s.captures.empty() && !s.echo && s.listeners.empty()) return;
    entry.text = text;
    entry.context = context;
    for (LogCapture* capture : s.captures) {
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
  return token;
}

void Log::RemoveListener(int token) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.listeners, [token](const auto& entry) { return entry.first == token; });
}

void Log::SetEcho(bool echo) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
}

LogCapture::LogCapture() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(this);
}

LogCapture::~LogCapture() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase(s.captures, this);
}

std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

int LogCapture::Count(LogLevel level, std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.level == level && e.text.find(fragment) != std::string::npos;
  }));
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace engine
