/*
 * Converts between Unix seconds and local wall-clock fields. FromUnix records the zone's offset,
 * so ToUnix can undo it by arithmetic alone; without an offset, mktime applies the zone rules.
 */
#include "platform/DateTime.h"

#include <ctime>

namespace redoubt {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years start in March here, so the leap day falls last: 1970-01-01 becomes year 1969, era 4,
  // yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

DateTime DateTime::FromUnix(int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateTime dt(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  dt.hasOffset = true;
  dt.utcOffset = tm.tm_gmtoff;
  return dt;
}

int64_t DateTime::ToUnix() const {
  const int64_t wall = DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) * 86400 +
                       Hour * 3600 + Minute * 60 + Second;
  if (hasOffset) return wall - utcOffset;
  std::tm tm{};
  tm.tm_year = Year - 1900;
  tm.tm_mon = Month - 1;
  tm.tm_mday = Day;
  tm.tm_hour = Hour;
  tm.tm_min = Minute;
  tm.tm_sec = Second;
  // A negative value leaves it to mktime to find out whether daylight saving applies.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace redoubt
