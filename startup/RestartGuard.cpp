/*
 * Decides whether another restart may go ahead, from a small record kept on disk. Allow reads the
 * last count, time and reason, compares them with the present request, and either reports a
 * refusal or writes the new record.
 */
#include "startup/RestartGuard.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Application.h"
#include "startup/ExceptionHandler.h"

namespace fs = std::filesystem;

namespace redoubt {
namespace {

struct Record {
  int count = 0;
  double time = 0;  // seconds since the epoch of the last restart
  std::string reason;
};

fs::path RecordFile() { return fs::path(engine::Application::persistentDataPath()) / "restart_guard.txt"; }

double Now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Record Read() {
  Record r;
  std::ifstream in(RecordFile());
  // A missing or unreadable record counts as no earlier restart. std::ws skips the line break
  // after the time, so getline gets the reason.
  if (!(in >> r.count >> r.time) || !std::getline(in >> std::ws, r.reason)) return {};
  return r;
}

void Write(const Record& r) {
  // Written beside the record and renamed over it, so an interrupted write leaves the old record
  // whole.
  const fs::path file = RecordFile(), fresh = file.string() + ".new";
  {
    std::ofstream out(fresh, std::ios::trunc);
    // The default six digits would store 1700000123 as 1.7e+09, 123 seconds off and beyond the
    // window.
    out.precision(17);
    out << r.count << ' ' << r.time << '\n' << r.reason << '\n';
    if (!out.flush()) return;  // a data folder that cannot be written: restarts stay unguarded
  }
  std::error_code ec;
  fs::rename(fresh, file, ec);
}

}  // namespace

bool RestartGuard::Allow(const std::string& reason) {
  Record r = Read();
  const double now = Now();
  // A negative gap means the clock was set back, and does not count as in a row.
  const bool inARow = r.reason == reason && now - r.time >= 0 && now - r.time <= kWindowSeconds;
  if (inARow && r.count >= kMaxInARow) {
    ExceptionHandler::HandleWorseException("The game restarted " + std::to_string(r.count) +
                                           " times in a row (" + reason + "); it carries on without restarting");
    return false;
  }
  Write({inARow ? r.count + 1 : 1, now, reason});
  return true;
}

}  // namespace redoubt
