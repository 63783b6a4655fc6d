/*
 * Checks the calendar rules, the packed word's layout and limits, minute differences and the clock
 * readings. The clock tests use the real time, so they compare ranges and nearness and not exact
 * values.
 */
#include "foundation/core/date_time.h"

#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

namespace kv {
namespace {

// The century years matter most: 1900 and 2100 divide by 100 and are not leap years, while 2000
// and 2400 also divide by 400 and are.
TEST(Calendar, LeapYearsAndMonthLengths) {
  const struct {
    int year;
    bool leap;
  } years[] = {{1900, false}, {1996, true}, {2000, true}, {2001, false}, {2004, true}, {2100, false}, {2400, true}};
  for (const auto& y : years) {
    EXPECT_EQ(IsLeapYear(y.year), y.leap) << y.year;
    EXPECT_EQ(DaysInMonth(2, y.year), y.leap ? 29 : 28) << y.year;
  }
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(DaysInMonth(m, 2001), lengths[m - 1]) << m;
  EXPECT_EQ(DaysInMonth(0, 2000), 0);
  EXPECT_EQ(DaysInMonth(13, 2000), 0);
}

// 1 March is day 60 in 2001 and day 61 in 2000, which shows the leap day being counted.
TEST(PackedDateTime, PacksDayOfYearAndUnpacks) {
  const struct {
    int year, month, day, hour, minute;
    int dayOfYear;
  } cases[] = {
      {2000, 12, 31, 23, 59, 366}, {2001, 3, 1, 0, 0, 60}, {2000, 3, 1, 12, 30, 61},
      {2001, 1, 1, 0, 0, 1},       {4095, 12, 31, 23, 59, 365},
  };
  for (const auto& c : cases) {
    std::uint32_t word = 0;
    ASSERT_TRUE(PackDateTime(word, c.year, c.month, c.day, c.hour, c.minute)) << c.year << "-" << c.month;
    std::int16_t year, dayOfYear, hour, minute;
    UnpackDateTime(word, year, dayOfYear, hour, minute);
    EXPECT_EQ(year, c.year);
    EXPECT_EQ(dayOfYear, c.dayOfYear);
    EXPECT_EQ(hour, c.hour);
    EXPECT_EQ(minute, c.minute);
    // The halves as the stored words read them.
    EXPECT_EQ(word >> 16, static_cast<std::uint32_t>(c.year * 16 + c.dayOfYear / 32));
    // The day of the year straddles the halves: its upper four bits end the high word and its
    // lower five begin the low word. Day 366 splits into 11 and 14, as 11 x 32 + 14 = 366.
    EXPECT_EQ(word & 0xFFFF, static_cast<std::uint32_t>((c.dayOfYear % 32) * 2048 + c.hour * 64 + c.minute));
  }
}

TEST(PackedDateTime, RefusesFieldsThatWouldSpillIntoTheirNeighbours) {
  const int bad[][5] = {{2001, 2, 29, 0, 0}, {2000, 13, 1, 0, 0}, {2000, 1, 0, 0, 0}, {2000, 1, 1, 24, 0},
                        {2000, 1, 1, 0, 60}, {4096, 1, 1, 0, 0},  {-1, 1, 1, 0, 0}};
  for (const auto& b : bad) {
    // Starts nonzero, so the check for 0 below proves that a refusal writes the word.
    std::uint32_t word = 12345;
    EXPECT_FALSE(PackDateTime(word, b[0], b[1], b[2], b[3], b[4])) << b[0] << "-" << b[1] << "-" << b[2];
    EXPECT_EQ(word, 0u);
  }
}

TEST(PackedDateTime, MinuteDifferences) {
  std::uint32_t a = 0, b = 0;
  ASSERT_TRUE(PackDateTime(a, 2002, 1, 1, 10, 0));
  // One day apart across the turn of the year, where the day of the year falls from 365 to 1.
  ASSERT_TRUE(PackDateTime(b, 2001, 12, 31, 10, 0));
  EXPECT_EQ(PackedMinutesBetween(a, b), 1440);
  EXPECT_EQ(PackedMinutesBetween(b, a), -1440);
  ASSERT_TRUE(PackDateTime(a, 2001, 1, 1, 0, 0));
  ASSERT_TRUE(PackDateTime(b, 2000, 1, 1, 0, 0));
  EXPECT_EQ(PackedMinutesBetween(a, b), 366 * 1440);
  // The top of the year field does not overflow.
  ASSERT_TRUE(PackDateTime(a, 4095, 12, 31, 23, 59));
  // The count here is 2,154,290,399, just above the 2,147,483,648 it is compared with.
  EXPECT_GT(PackedToMinutes(a), std::int64_t{1} << 31);

  std::uint32_t now = 0;
  GetNowPacked(now);
  EXPECT_NE(now, 0u);
  EXPECT_GE(MinutesSincePacked(now), 0);
  // The minute may turn between the two readings, so 1 is accepted as well as 0.
  EXPECT_LE(MinutesSincePacked(now), 1);
}

TEST(Clock, ReadingsAgree) {
  std::int16_t hour, minute, second, day, month, year, ms;
  DecodeNow(hour, minute, second, day, month, year, ms);
  EXPECT_GE(year, 2020);
  EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month, year));
  // The bound on the second holds even in a leap second, because DecodeNow caps it at 59.
  EXPECT_TRUE(hour < 24 && minute < 60 && second < 60 && ms < 1000);

  std::int32_t dayNumber = 0, minuteOfDay = 0;
  GetDayAndMinute(dayNumber, minuteOfDay);
  const TDateTime now = UnixToLocalDateTime(std::time(nullptr), 0);
  // Both read the same local date (unless midnight passed between them).
  EXPECT_NEAR(dayNumber, std::floor(now), 1);
  EXPECT_TRUE(minuteOfDay >= 0 && minuteOfDay < 1440);
  // 18 ticks a second: a day has 86,400,000 ms x 18 / 100 of them.
  EXPECT_TRUE(GetTimeTicks() >= 0 && GetTimeTicks() < 15552000);
}

TEST(MakeLong, KeepsTheLowHalfOnly) {
  EXPECT_EQ(MakeLong(0x1234, 0x56), 0x561234);
  // The upper half of the low argument, 0x7FFF, is dropped and does not mix with the high one.
  EXPECT_EQ(MakeLong(0x7FFF1234, 1), 0x11234);
  EXPECT_EQ(MakeLong(-1, 0), 0xFFFF);
  EXPECT_EQ(MakeLong(0, -1), static_cast<std::int32_t>(0xFFFF0000u));
}

}  // namespace
}  // namespace kv
