// Local notifications on the phone's notification system, and the conversions between Unix seconds
// and local date-times that both interfaces share (by the zone rules in force at each instant).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/ClassDecl.h"
#include "engine/FrameTask.h"
#include "platform/DateTime.h"

namespace redoubt {

// The older interface: scheduling does nothing on this platform.
class TovrimaSDK_LocalNotification {
  REDOUBT_PLAIN_CLASS(TovrimaSDK_LocalNotification)
 public:
  // The quoted names are separate from the C++ members, so renaming a member leaves its declared
  // name unchanged as long as the text stays.
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::CleanNotification>("CleanNotification");
    // Both overloads go under one name; they differ in the third parameter, a DateTime or an
    // integer.
    d.template overloads<NotificationMessageAt, NotificationMessageRepeating>("NotificationMessage");
    d.template function<&Self::GetTime>("GetTime");
    d.template function<&Self::ConvertDateTimeInt>("ConvertDateTimeInt");
  }

  // Does nothing, like the two NotificationMessage overloads below; the time conversions are the
  // working part of this class.
  static void CleanNotification() {}
  static void NotificationMessage(const std::string&, const std::string&, const DateTime&, bool) {}
  static void NotificationMessage(const std::string&, const std::string&, int64_t, bool) {}
  static DateTime GetTime(int64_t timeStamp) { return DateTime::FromUnix(timeStamp); }
  static int64_t ConvertDateTimeInt(const DateTime& time) { return time.ToUnix(); }

 private:
  // A template argument needs one definite function, and &Self::NotificationMessage alone names
  // two. The cast to the exact signature picks the DateTime overload here and the integer one
  // below; a changed parameter list must be changed in the cast as well.
  static constexpr auto NotificationMessageAt =
      static_cast<void (*)(const std::string&, const std::string&, const DateTime&, bool)>(&Self::NotificationMessage);
  static constexpr auto NotificationMessageRepeating =
      static_cast<void (*)(const std::string&, const std::string&, int64_t, bool)>(&Self::NotificationMessage);
};

// The working interface. Its state is the static channelID, which registration sets and scheduling
// reads.
class TovrimaSDK_LocalNotificationV2 {
  REDOUBT_PLAIN_CLASS(TovrimaSDK_LocalNotificationV2)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template staticField<&Self::channelID>("channelID");
    d.template function<&Self::RegisterNotificationChannel>("RegisterNotificationChannel");
    d.template function<&Self::CleanNotification>("CleanNotification");
    d.template function<&Self::NotificationMessage>("NotificationMessage");
    d.template function<&Self::RealNotificationMessage>("RealNotificationMessage");
    d.template function<&Self::CheckNotificationAuthorization>("CheckNotificationAuthorization");
    d.template function<&Self::GetTime>("GetTime");
    d.template function<&Self::ConvertDateTimeInt>("ConvertDateTimeInt");
  }

  static inline std::string receiver = "SDK_LocalNotificationV2";
  // Stays "default" until RegisterNotificationChannel replaces it with an id made from the
  // application identifier.
  static inline engine::StaticValue<std::string> channelID{"default"};

  // Run this before scheduling: a notification takes the channel id in force when it is scheduled,
  // and later registration does not change it.
  static void RegisterNotificationChannel();
  static void CleanNotification();
  // Takes Unix seconds, turns them into a DateTime with GetTime and leaves the rest to
  // RealNotificationMessage.
  static void NotificationMessage(const std::string& identifier, const std::string& message, int64_t timestamp, bool isRepeatDay);
  // Converts the date back to Unix seconds and returns without scheduling if that lies before the
  // current time.
  static void RealNotificationMessage(const std::string& identifier, const std::string& content, const DateTime& date, bool repeat);
  // Waits one frame, then tells callback whether notifications are allowed.
  static engine::TaskHandle CheckNotificationAuthorization(std::function<void(bool)> callback);
  // Counterpart of ConvertDateTimeInt; NotificationMessage relies on the pair, since its timestamp
  // goes through both before it is compared with the clock.
  static DateTime GetTime(int64_t timeStamp) { return DateTime::FromUnix(timeStamp); }
  static int64_t ConvertDateTimeInt(const DateTime& time) { return time.ToUnix(); }
};

}  // namespace redoubt
