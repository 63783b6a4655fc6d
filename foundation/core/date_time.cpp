/*
 * Reads the local clock and converts dates between calendar fields, day numbers and the packed
 * word. The clock readings all start from LocalNow, which takes date, time and milliseconds from
 * one instant. Packing goes through PackDateTime, which checks the ranges, and differences between
 * packed words go through PackedToMinutes.
 */
#include "foundation/core/date_time.h"

#include <chrono>
#include <ctime>

namespace kv {
namespace {

// The local calendar reading of one instant, with its milliseconds.
struct TLocalNow {
  std::tm tm{};
  int millisecond = 0;
};

TLocalNow LocalNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  TLocalNow result;
  localtime_r(&t, &result.tm);
  result.millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  if (result.millisecond < 0) result.millisecond += 1000;  // instants before 1970
  return result;
}

// 30 December 1899 lies 25569 days before 1 January 1970.
constexpr std::int64_t kDelphiEpochOffset = 25569;

}  // namespace

// The zone offset in force at that instant is added before dividing by the seconds of a day. With
// a zero offset, 43,200 seconds give 25569.5, noon on 1 January 1970.
TDateTime UnixToLocalDateTime(std::int64_t seconds, long nanoseconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  const double localSeconds = static_cast<double>(seconds + local.tm_gmtoff) + nanoseconds / 1e9;
  return static_cast<double>(kDelphiEpochOffset) + localSeconds / 86400.0;
}

std::int32_t MillisecondsOfDay() {
  const TLocalNow now = LocalNow();
  return ((now.tm.tm_hour * 60 + now.tm.tm_min) * 60 + now.tm.tm_sec) * 1000 + now.millisecond;
}

std::int32_t GetTimeTicks() {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(MillisecondsOfDay()) * 18 / 100);
}

void DecodeNow(std::int16_t& hour, std::int16_t& minute, std::int16_t& second, std::int16_t& day,
               std::int16_t& month, std::int16_t& year, std::int16_t& millisecond) {
  // All fields come from this one reading; separate readings could straddle midnight and pair an
  // old date with a new time.
  const TLocalNow now = LocalNow();
  hour = static_cast<std::int16_t>(now.tm.tm_hour);
  minute = static_cast<std::int16_t>(now.tm.tm_min);
  // A leap second reads as the last second of its minute, as the Windows clock gives it.
  second = static_cast<std::int16_t>(now.tm.tm_sec > 59 ? 59 : now.tm.tm_sec);
  day = static_cast<std::int16_t>(now.tm.tm_mday);
  month = static_cast<std::int16_t>(now.tm.tm_mon + 1);
  year = static_cast<std::int16_t>(now.tm.tm_year + 1900);
  millisecond = static_cast<std::int16_t>(now.millisecond);
}

void GetDayAndMinute(std::int32_t& day, std::int32_t& minute) {
  const TLocalNow now = LocalNow();
  using namespace std::chrono;
  // The local calendar fields are counted as a plain date, so the zone plays no further part: 2
  // January 1970 is day 1 and gives 25570.
  const sys_days date{year{now.tm.tm_year + 1900} / (now.tm.tm_mon + 1) / now.tm.tm_mday};
  day = static_cast<std::int32_t>(date.time_since_epoch().count() + kDelphiEpochOffset);
  minute = now.tm.tm_hour * 60 + now.tm.tm_min;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The 0 for an unknown month lets no day pass a check against the month's length.
int DaysInMonth(int month, int year) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      return 31;
    case 4: case 6: case 9: case 11:
      return 30;
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    default:
      return 0;
  }
}

bool PackDateTime(std::uint32_t& word, int year, int month, int day, int hour, int minute) {
  // Cleared first, so that a refused date leaves 0 and not the caller's old value.
  word = 0;
  if (year < 0 || year > kPackedYearMax || month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59)
    return false;
  // The month is folded into the day of the year: 1 March 2001 gives 31 + 28 + 1 = 60. The largest
  // value, 366, fits the nine bits of its field.
  int dayOfYear = day;
  for (int m = 1; m < month; ++m) dayOfYear += DaysInMonth(m, year);
  word = (static_cast<std::uint32_t>(year) << 20) | (static_cast<std::uint32_t>(dayOfYear) << 11) |
         (static_cast<std::uint32_t>(hour) << 6) | static_cast<std::uint32_t>(minute);
  return true;
}

void UnpackDateTime(std::uint32_t word, std::int16_t& year, std::int16_t& dayOfYear, std::int16_t& hour,
                    std::int16_t& minute) {
  year = static_cast<std::int16_t>(word >> 20);
  dayOfYear = static_cast<std::int16_t>((word >> 11) & 0x1FF);
  hour = static_cast<std::int16_t>((word >> 6) & 0x1F);
  minute = static_cast<std::int16_t>(word & 0x3F);
}

std::int64_t PackedToMinutes(std::uint32_t word) {
  std::int16_t year, dayOfYear, hour, minute;
  UnpackDateTime(word, year, dayOfYear, hour, minute);
  const std::int64_t y = year;
  // The divisions count the leap days of the years before y: for 2001 they give 500 - 20 + 5 =
  // 485, for 2000 they give 484, so the two New Year's Days lie 366 days apart. The constant 1
  // cancels out in a difference.
  const std::int64_t days = y * 365 + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 + dayOfYear + 1;
  return (days * 24 + hour) * 60 + minute;
}

void GetNowPacked(std::uint32_t& word) {
  const TLocalNow now = LocalNow();
  PackDateTime(word, now.tm.tm_year + 1900, now.tm.tm_mon + 1, now.tm.tm_mday, now.tm.tm_hour, now.tm.tm_min);
}

std::int64_t PackedMinutesBetween(std::uint32_t a, std::uint32_t b) { return PackedToMinutes(a) - PackedToMinutes(b); }

// Both sides are local times cut to the minute; a word later than now gives a negative count.
std::int64_t MinutesSincePacked(std::uint32_t word) {
  std::uint32_t now = 0;
  GetNowPacked(now);
  return PackedMinutesBetween(now, word);
}

std::int32_t MakeLong(std::int32_t low, std::int16_t high) {
  // Both halves pass through 16-bit unsigned values, since a negative number would otherwise
  // extend its sign into the other half.
  const std::uint32_t bits = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16) |
                             static_cast<std::uint16_t>(low);
  return static_cast<std::int32_t>(bits);
}

}  // namespace kv
