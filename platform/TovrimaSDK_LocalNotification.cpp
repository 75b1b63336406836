#include "platform/TovrimaSDK_LocalNotification.h"

#include <algorithm>
#include <ctime>

#include "engine/Application.h"
#include "engine/Log.h"
#include "platform/sim/SimulatedDevice.h"
#include "startup/YieldHelper.h"

namespace redoubt {
namespace {
engine::FrameTask AnswerAuthorizationNextFrame(std::function<void(bool)> callback) {
  co_await engine::NextFrame();
  if (callback) callback(sim::SimulatedNotifications::Current().authorized);
}
}  // namespace

void TovrimaSDK_LocalNotificationV2::RegisterNotificationChannel() {
  channelID = engine::Application::identifier();
  std::replace(channelID.begin(), channelID.end(), '.', '_');
  sim::SimulatedNotifications::Current().channels[channelID] = {channelID, "Generic notifications", 4};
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
  if (fireAt < static_cast<int64_t>(std::time(nullptr))) return;
  sim::SimulatedNotifications::Current().scheduled.push_back({engine::Application::productName(), content, channelID, fireAt, repeat});
  engine::Log::Info("notification " + identifier + " scheduled at " + std::to_string(fireAt) + (repeat ? ", daily" : ""));
}

engine::TaskHandle TovrimaSDK_LocalNotificationV2::CheckNotificationAuthorization(std::function<void(bool)> callback) {
  return YieldHelper::StartYield(AnswerAuthorizationNextFrame(std::move(callback)));
}

}  // namespace redoubt
