/*
 * Turns each SDK call into a task for the service thread, which records the call's text and then
 * updates identity_ or builds a report. A report begins as a copy of identity_ and goes through
 * Upload to a second thread, the collector, which appends it to collected_. One mutex guards the
 * state that both threads and the getters share. Setters return before their effect is visible, so
 * call Drain before reading the getters.
 */
#include "platform/sim/SimulatedCrashReports.h"

#include "engine/Engine.h"

namespace redoubt::sim {

SimulatedCrashReports& SimulatedCrashReports::Current() { return engine::PerEngine<SimulatedCrashReports>(); }

void SimulatedCrashReports::Do(std::string call, std::function<void()> change) {
  // Everything is captured by value because the task outlives the caller's arguments. The text is
  // built on the calling thread, the change is made on the service thread.
  thread_.Post([this, call = std::move(call), change = std::move(change)] {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    // Runs with mutex_ held, and std::mutex is not recursive: a change must write the fields
    // directly and must not call Identity(), started() or another method that locks.
    if (change) change();
  });
}

void SimulatedCrashReports::SetDebug(bool enabled) {
  Do(std::string("debug ") + (enabled ? "on" : "off"), [this, enabled] { debug_ = enabled; });
}

void SimulatedCrashReports::Configure(const std::string& channel, const std::string& version, const std::string& deviceId) {
  Do("configure " + channel + " " + version + " " + deviceId, [this, channel, version, deviceId] {
    identity_.channel = channel;
    identity_.version = version;
    identity_.deviceId = deviceId;
  });
}

void SimulatedCrashReports::Start(const std::string& appId) {
  Do("start " + appId, [this, appId] {
    identity_.appId = appId;
    started_ = true;
  });
}

void SimulatedCrashReports::AttachExtras(std::map<std::string, std::string> extras) {
  Do("extras " + std::to_string(extras.size()), [this, extras = std::move(extras)] { identity_.extras = extras; });
}

// Passes no change, so a log line leaves its text in calls_ and touches nothing else.
void SimulatedCrashReports::Log(const std::string& level, const std::string& text) { Do("log " + level + " " + text); }

void SimulatedCrashReports::SetChannel(const std::string& channel) {
  Do("channel " + channel, [this, channel] { identity_.channel = channel; });
}
void SimulatedCrashReports::SetUserId(const std::string& userId) {
  Do("user " + userId, [this, userId] { identity_.userId = userId; });
}
void SimulatedCrashReports::SetDeviceModel(const std::string& model) {
  Do("model " + model, [this, model] { identity_.deviceModel = model; });
}
void SimulatedCrashReports::SetDeviceId(const std::string& deviceId) {
  Do("device " + deviceId, [this, deviceId] { identity_.deviceId = deviceId; });
}
void SimulatedCrashReports::SetScene(int scene) {
  Do("scene " + std::to_string(scene), [this, scene] { identity_.scene = scene; });
}
void SimulatedCrashReports::AddSceneData(const std::string& key, const std::string& value) {
  // Scene data builds up key by key: adding "a" twice keeps the second value, and SetScene does
  // not clear the map.
  Do("scene data " + key + " " + value, [this, key, value] { identity_.sceneData[key] = value; });
}

void SimulatedCrashReports::ReportException(const std::string& name, const std::string& message, const std::string& stackTrace) {
  Do("exception " + name + " " + message + " " + stackTrace, [this, name, message, stackTrace] {
    // The copy is made when the task runs, so the report carries the identity left by the calls
    // queued before it; a SetUserId made afterwards does not change it.
    CrashReport report = identity_;
    report.kind = "exception";
    report.name = name;
    report.message = message;
    report.stackTrace = stackTrace;
    Upload(std::move(report));
  });
}

void SimulatedCrashReports::Crash(const std::string& kind) {
  Do("crash " + kind, [this, kind] {
    CrashReport report = identity_;
    // For "java" the kind becomes "java crash" and the message "a java crash the game asked for".
    // Nothing really crashes; the stack trace stays empty.
    report.kind = kind + " crash";
    report.name = "TestCrash";
    report.message = "a " + kind + " crash the game asked for";
    Upload(std::move(report));
  });
}

void SimulatedCrashReports::Upload(CrashReport report) {
  // Needs mutex_ held by the caller, as Do ensures. Whether a report is dropped depends on the
  // queue order: an exception reported before Start is counted here and is not kept for later.
  if (!started_) {
    ++dropped_;
    return;
  }
  // Just queued here, while the service thread still holds mutex_; the collector takes the lock
  // itself once its task runs.
  collector_.Post([this, report = std::move(report)] {
    std::lock_guard lock(mutex_);
    collected_.push_back(report);
  });
}

void SimulatedCrashReports::Drain() {
  // The order matters: service tasks are what post to the collector, so draining the collector
  // first could miss reports that are still to be queued.
  thread_.Drain();
  collector_.Drain();
}

std::vector<std::string> SimulatedCrashReports::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}
std::vector<CrashReport> SimulatedCrashReports::Collected() const {
  std::lock_guard lock(mutex_);
  return collected_;
}
int SimulatedCrashReports::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}
bool SimulatedCrashReports::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}
bool SimulatedCrashReports::debug() const {
  std::lock_guard lock(mutex_);
  return debug_;
}
CrashReport SimulatedCrashReports::Identity() const {
  std::lock_guard lock(mutex_);
  return identity_;
}

}  // namespace redoubt::sim
