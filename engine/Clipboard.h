// The system clipboard's text. Headless, the clipboard is the process's own.
#pragma once

#include <mutex>
#include <string>

namespace engine {

class Clipboard {
 public:
  static std::string GetText() {
    std::lock_guard lock(mutex());
    return text();
  }
  static void SetText(std::string value) {
    std::lock_guard lock(mutex());
    text() = std::move(value);
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::string& text() {
    static std::string t;
    return t;
  }
};

}  // namespace engine
