// The engine log: three levels, one line per entry, safe from any thread.
//
// Lines go to standard error unless a LogCapture is alive (tests) and to every listener (the Lua
// debugger forwards them). Listeners run on the thread that logged and must only queue work.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Error, Warning, Info };

struct LogEntry {
  LogLevel level;
  std::string text;
  std::string context;  // name of the object the line is about, or empty
};

class Log {
 public:
  static void Error(std::string_view text, std::string_view context = {});
  static void Warning(std::string_view text, std::string_view context = {});
  static void Info(std::string_view text, std::string_view context = {});
  static void Write(LogLevel level, std::string_view text, std::string_view context = {});

  using Listener = std::function<void(const LogEntry&)>;
  // Returns a token for RemoveListener.
  static int AddListener(Listener listener);
  static void RemoveListener(int token);

  // Standard error output can be turned off (the app's quiet mode, captures).
  static void SetEcho(bool echo);
};

// Records every line written while it lives and keeps them off standard error.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;
  // Number of entries at `level` whose text contains `fragment`.
  int Count(LogLevel level, std::string_view fragment) const;
  bool Contains(LogLevel level, std::string_view fragment) const { return Count(level, fragment) > 0; }
  void Clear();

 private:
  friend class Log;
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
};

const char* ToString(LogLevel level);

}  // namespace engine
