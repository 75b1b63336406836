// A recording Android side for tests: every call is recorded with its arguments, and every answer is
// scripted per method (a value or an Android failure); unscripted methods answer the empty value of
// the expected kind. Safe from any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/AndroidSide.h"

namespace testkit {

class RecordingAndroidSide : public redoubt::AndroidSide {
 public:
  struct Call {
    std::string className;
    std::string method;
    std::vector<std::string> args;  // strings quoted, booleans, arrays as [..], "listener"
    redoubt::JavaResult result;
    redoubt::JavaArgs raw;
  };

  redoubt::JavaValue CallStatic(std::string_view className, std::string_view method,
                                std::span<const redoubt::JavaArg> args, redoubt::JavaResult result) override {
    std::lock_guard lock(mutex_);
    Call call{std::string(className), std::string(method), {}, result, {args.begin(), args.end()}};
    for (const auto& arg : args) call.args.push_back(Describe(arg));
    calls_.push_back(call);
    if (auto it = failures_.find(call.method); it != failures_.end()) throw redoubt::AndroidException(it->second);
    if (auto it = answers_.find(call.method); it != answers_.end()) return it->second;
    switch (result) {
      case redoubt::JavaResult::Bool: return false;
      case redoubt::JavaResult::Int: return 0;
      case redoubt::JavaResult::String: return std::string();
      case redoubt::JavaResult::Void: break;
    }
    return {};
  }

  void Answer(const std::string& method, redoubt::JavaValue value) {
    std::lock_guard lock(mutex_);
    answers_[method] = std::move(value);
  }
  void Fail(const std::string& method, const std::string& message) {
    std::lock_guard lock(mutex_);
    failures_[method] = message;
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::optional<Call> last() const {
    std::lock_guard lock(mutex_);
    if (calls_.empty()) return std::nullopt;
    return calls_.back();
  }
  // The listener passed in the last call that had one.
  std::shared_ptr<redoubt::AndroidEventListener> lastListener() const {
    std::lock_guard lock(mutex_);
    for (auto call = calls_.rbegin(); call != calls_.rend(); ++call)
      for (const auto& arg : call->raw)
        if (auto* l = std::get_if<std::shared_ptr<redoubt::AndroidEventListener>>(&arg)) return *l;
    return nullptr;
  }

  static std::string Describe(const redoubt::JavaArg& arg) {
    if (auto* s = std::get_if<std::string>(&arg)) return "\"" + *s + "\"";
    if (auto* b = std::get_if<bool>(&arg)) return *b ? "true" : "false";
    if (auto* list = std::get_if<std::vector<std::string>>(&arg)) {
      std::string out = "[";
      for (size_t i = 0; i < list->size(); ++i) out += (i ? "," : "") + (*list)[i];
      return out + "]";
    }
    return "listener";
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::map<std::string, redoubt::JavaValue> answers_;
  std::map<std::string, std::string> failures_;
};

// Installs a RecordingAndroidSide for the lifetime of the object, then the previous side again.
class UseRecordingAndroidSide {
 public:
  UseRecordingAndroidSide()
      : side(std::make_shared<RecordingAndroidSide>()), previous_(redoubt::AndroidSide::Install(side)) {}
  ~UseRecordingAndroidSide() { redoubt::AndroidSide::Install(previous_); }
  UseRecordingAndroidSide(const UseRecordingAndroidSide&) = delete;
  UseRecordingAndroidSide& operator=(const UseRecordingAndroidSide&) = delete;
  RecordingAndroidSide* operator->() const { return side.get(); }

  std::shared_ptr<RecordingAndroidSide> side;

 private:
  std::shared_ptr<redoubt::AndroidSide> previous_;
};

}  // namespace testkit
