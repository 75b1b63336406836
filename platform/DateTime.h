// A local date-time as the notification calls hand it to scripts: the wall-clock fields and the
// offset from UTC that was in force at that instant, so a time from the repeated hour of a
// daylight-saving change still converts back to the instant it came from.
#pragma once

#include <cstdint>

#include "engine/ClassDecl.h"

namespace redoubt {

class DateTime {
  REDOUBT_PLAIN_CLASS(DateTime)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template constructor<int, int, int, int, int, int>();
    d.template field<&Self::Year, engine::ReadOnly>("Year");
    d.template field<&Self::Month, engine::ReadOnly>("Month");
    d.template field<&Self::Day, engine::ReadOnly>("Day");
    d.template field<&Self::Hour, engine::ReadOnly>("Hour");
    d.template field<&Self::Minute, engine::ReadOnly>("Minute");
    d.template field<&Self::Second, engine::ReadOnly>("Second");
  }

  DateTime() = default;
  // A wall-clock time of the local zone; its offset is found when it is converted.
  DateTime(int year, int month, int day, int hour, int minute, int second)
      : Year(year), Month(month), Day(day), Hour(hour), Minute(minute), Second(second) {}

  // The local date-time of a Unix time, by the zone rules in force at that instant.
  static DateTime FromUnix(int64_t seconds);
  // Back to Unix seconds: with the offset it was made with, else by the zone's rules for that
  // wall-clock time (the C library resolves a time that occurs twice or not at all).
  int64_t ToUnix() const;

  int Year = 1970, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
  bool hasOffset = false;
  long utcOffset = 0;  // seconds east of UTC
};

}  // namespace redoubt
