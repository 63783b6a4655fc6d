#pragma once
// Clock readings, the Delphi-style date-time number and the packed date-and-time word.
//
// The packed word keeps, from the most significant bit: the full year (bits 31..20), the day of
// the year 1..366 (19..11), the hour (10..6) and the minute (5..0); seconds are not kept. The work
// journal and the save events store it, so its layout is fixed.
#include <cstdint>

namespace kv {

// Days since 30 December 1899 (day 0) with the time of day as the fraction; local time.
using TDateTime = double;

// A file-system time (seconds and nanoseconds since the Unix epoch) as a local TDateTime.
TDateTime UnixToLocalDateTime(std::int64_t seconds, long nanoseconds);

// Milliseconds since midnight, local time.
std::int32_t MillisecondsOfDay();

// Milliseconds since midnight x 18 div 100: the old 18-per-second clock tick count.
std::int32_t GetTimeTicks();

// The current local time and date.
void DecodeNow(std::int16_t& hour, std::int16_t& minute, std::int16_t& second, std::int16_t& day,
               std::int16_t& month, std::int16_t& year, std::int16_t& millisecond);

// day: whole days of the current local date since 30 December 1899 (day 0);
// minute: whole minutes since midnight.
void GetDayAndMinute(std::int32_t& day, std::int32_t& minute);

// Gregorian rule: divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYear(int year);
// 28..31; 0 for a month number outside 1..12.
int DaysInMonth(int month, int year);

// The ranges a packed word can hold.
inline constexpr int kPackedYearMax = 4095;

// Packs a date and time. Every field must lie in its range (year 0..4095, month 1..12, day
// 1..DaysInMonth, hour 0..23, minute 0..59): otherwise the word becomes 0 and the result is
// false, as a field beyond its bits would spill into its neighbour.
bool PackDateTime(std::uint32_t& word, int year, int month, int day, int hour, int minute);
// The inverse; the fields come back as stored, whatever they hold.
void UnpackDateTime(std::uint32_t word, std::int16_t& year, std::int16_t& dayOfYear, std::int16_t& hour,
                    std::int16_t& minute);
// A minute count of which only differences are used. 64-bit: years near the top of the field
// would overflow 32 bits.
std::int64_t PackedToMinutes(std::uint32_t word);
// The current local date and time packed.
void GetNowPacked(std::uint32_t& word);
// PackedToMinutes(a) - PackedToMinutes(b).
std::int64_t PackedMinutesBetween(std::uint32_t a, std::uint32_t b);
// Minutes from the packed word to now.
std::int64_t MinutesSincePacked(std::uint32_t word);

// high x 65536 + the low 16 bits of low.
std::int32_t MakeLong(std::int32_t low, std::int16_t high);

}  // namespace kv
