/*
 * Schedules local notifications and asks whether they are allowed. Scheduled messages use the
 * static channelID, so RegisterNotificationChannel should run before the first of them. Answers
 * from the notification system are posted through OrvelDispatcher before they touch shared state
 * or the log. The permission check is a frame task that polls for its posted answer.
 */
#include "platform/TovrimaSDK_LocalNotification.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>

#include "engine/Application.h"
#include "engine/Log.h"
#include "platform/sim/SimulatedDevice.h"
#include "startup/OrvelDispatcher.h"
#include "startup/YieldHelper.h"

namespace redoubt {
namespace {
// After one frame, asks the system; its answer comes from the system's thread to the frame loop.
engine::FrameTask AnswerAuthorizationNextFrame(std::function<void(bool)> callback) {
  co_await engine::NextFrame();
  // Empty means not answered yet, which keeps a refusal (false) apart from waiting. The task and
  // the system's callback share ownership, so the value outlives whichever finishes first.
  auto allowed = std::make_shared<std::optional<bool>>();
  sim::SimulatedNotifications::Current().CheckAuthorization([allowed](bool answer) {
    OrvelDispatcher::PostTask([allowed, answer] { *allowed = answer; });
  });
  while (!*allowed) co_await engine::NextFrame();
  // The first star reaches the optional, the second the answer in it; the loop above guarantees
  // that there is one.
  if (callback) callback(**allowed);
}
}  // namespace

void TovrimaSDK_LocalNotificationV2::RegisterNotificationChannel() {
  std::string id = engine::Application::identifier();
  // Dots become underscores: com.example.game gives the channel id com_example_game.
  std::replace(id.begin(), id.end(), '.', '_');
  channelID = id;
  sim::SimulatedNotifications::Current().RegisterChannel(channelID, {channelID, "Generic notifications", 4});
}

void TovrimaSDK_LocalNotificationV2::CleanNotification() { sim::SimulatedNotifications::Current().CancelAll(); }

void TovrimaSDK_LocalNotificationV2::NotificationMessage(const std::string& identifier, const std::string& message, int64_t timestamp,
                                                         bool isRepeatDay) {
  RealNotificationMessage(identifier, message, GetTime(timestamp), isRepeatDay);
}

void TovrimaSDK_LocalNotificationV2::RealNotificationMessage(const std::string& identifier, const std::string& content,
                                                             const DateTime& date, bool repeat) {
  engine::Log::Info("RealNotificationMessage " + identifier + " " + content);
  const int64_t fireAt = date.ToUnix();
  // A time already past is dropped, for daily notifications too. With the clock at 1000, 999 is
  // dropped and 1000 is still scheduled.
  if (fireAt < static_cast<int64_t>(std::time(nullptr))) return;
  // Built now and copied into the callback, because the status may arrive after this function has
  // returned.
  const std::string what = "notification " + identifier + " at " + std::to_string(fireAt) + (repeat ? ", daily" : "") + ": ";
  sim::SimulatedNotifications::Current().Schedule({engine::Application::productName(), content, channelID, fireAt, repeat},
                                                  [what](const std::string& status) {
                                                    OrvelDispatcher::PostTask([line = what + status] { engine::Log::Info(line); });
                                                  });
}

engine::TaskHandle TovrimaSDK_LocalNotificationV2::CheckNotificationAuthorization(std::function<void(bool)> callback) {
  // The callback is moved into the task's own parameter, so it stays alive across the frames the
  // task waits.
  return YieldHelper::StartYield(AnswerAuthorizationNextFrame(std::move(callback)));
}

}  // namespace redoubt
