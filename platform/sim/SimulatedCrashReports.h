// The crash-report service as a game meets it: every call is carried out on the service's thread, in
// the order made; a reported exception or crash becomes a report that the service uploads to its
// collector, on the collector's own thread, stamped with the application id it was started with, the
// build's channel and version, the device and user, the scene and the attached extras. Reports made
// before the start are dropped, as the real service does. Tests and the demo read the collector
// through the control surface; scripts never see it.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sim/ServiceThread.h"

namespace redoubt::sim {

struct CrashReport {
  std::string kind;  // "exception", "java crash", "native crash"
  std::string name, message, stackTrace;
  std::string appId, channel, version, deviceId, deviceModel, userId;
  int scene = 0;
  std::map<std::string, std::string> sceneData, extras;
};

class SimulatedCrashReports {
 public:
  static SimulatedCrashReports& Current();  // frame loop

  // The SDK side: any thread.
  void SetDebug(bool enabled);
  void Configure(const std::string& channel, const std::string& version, const std::string& deviceId);
  void Start(const std::string& appId);
  void AttachExtras(std::map<std::string, std::string> extras);  // to every report from now on
  void Log(const std::string& level, const std::string& text);
  void SetChannel(const std::string& channel);
  void SetUserId(const std::string& userId);
  void SetDeviceModel(const std::string& model);
  void SetDeviceId(const std::string& deviceId);
  void SetScene(int scene);
  void AddSceneData(const std::string& key, const std::string& value);
  void ReportException(const std::string& name, const std::string& message, const std::string& stackTrace);
  // A test crash of that kind ("java", "native"): reported as a crash; the simulated app lives on.
  void Crash(const std::string& kind);

  // The control surface.
  void Drain();  // every call made so far carried out, and its report uploaded
  // What the service was asked, in order: "debug off", "configure <channel> <version> <device>",
  // "start <app id>", "log info <text>", "scene 7", ...
  std::vector<std::string> Calls() const;
  std::vector<CrashReport> Collected() const;  // what reached the collector, in order
  int Dropped() const;                         // reports made before the start
  bool started() const;
  bool debug() const;
  // What every report is stamped with now (application id, channel, version, device, extras, ...).
  CrashReport Identity() const;

 private:
  // Records `call` and runs `change` on the service's thread, under the lock.
  void Do(std::string call, std::function<void()> change = {});
  void Upload(CrashReport report);  // under the lock, on the service's thread

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<CrashReport> collected_;
  CrashReport identity_;  // the fields every report starts from
  bool started_ = false, debug_ = false;
  int dropped_ = 0;
  ServiceThread collector_;  // the server the reports go to
  ServiceThread thread_;     // last: stops first, so nothing posts to a stopped collector
};

}  // namespace redoubt::sim
