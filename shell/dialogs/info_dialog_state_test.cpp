/*
 * Checks the version text, the minute arithmetic on packed stamps and the pause that uses it. The
 * arithmetic tests are tables of a start stamp and a minute count, covering moves that succeed and
 * stamps that must come back unchanged. The pause tests replace the clock with one that the show
 * function itself moves on, so no real time passes.
 */
#include "shell/dialogs/info_dialog_state.h"

#include <gtest/gtest.h>
#include <stdexcept>

#include "foundation/core/date_time.h"

namespace kv {
namespace {

// EXPECT_TRUE and not ASSERT_TRUE, because an ASSERT can only stand in a function that returns
// void.
std::uint32_t InfoStamp(int year, int month, int day, int hour, int minute) {
  std::uint32_t word = 0;
  EXPECT_TRUE(PackDateTime(word, year, month, day, hour, minute));
  return word;
}

// The second number of a version counts as tenths: 10 and 3 give "10.30", not "10.03". With the
// record flag 0 no build follows at all, not even ".0".
TEST(InfoDialogVersion, ShowsBuildOnlyWithTheRecord) {
  const struct {
    TVersionNumbers numbers;
    const char* text;
  } cases[] = {
      {{1, 10, 3, 0, 0}, "10.30.0"},
      {{1, 10, 3, 0, 918}, "10.30.918"},
      {{1, 9, 5, 0, 7}, "9.50.7"},
      {{0, 0, 0, 0, 0}, "9.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InfoDialogVersionText(c.numbers), c.text);
    EXPECT_EQ(MakeInfoDialogState(c.numbers).versionText, c.text);
  }
}

// The February rows differ only in the year: 2000 is a leap year and reaches the 29th, 2001 goes
// straight to 1 March. The long row adds 1098 days, three more than the 1095 from 1 June 2024 to 1
// June 2027, so it ends on 4 June.
TEST(EditingStamps, MoveByMinutesAcrossDaysAndYears) {
  const struct {
    std::uint32_t stamp;
    std::int64_t minutes;
    std::uint32_t moved;
  } cases[] = {
      {InfoStamp(2026, 12, 13, 2, 59), 30, InfoStamp(2026, 12, 13, 3, 29)},
      {InfoStamp(2026, 12, 13, 23, 45), 30, InfoStamp(2026, 12, 14, 0, 15)},
      {InfoStamp(2000, 12, 31, 23, 50), 20, InfoStamp(2001, 1, 1, 0, 10)},
      {InfoStamp(2000, 2, 28, 23, 59), 1, InfoStamp(2000, 2, 29, 0, 0)},
      {InfoStamp(2001, 2, 28, 23, 59), 1, InfoStamp(2001, 3, 1, 0, 0)},
      {InfoStamp(2001, 1, 1, 0, 10), -20, InfoStamp(2000, 12, 31, 23, 50)},
      {InfoStamp(2024, 6, 1, 12, 0), 3 * 366 * 24 * 60, InfoStamp(2027, 6, 4, 12, 0)},
      {InfoStamp(2024, 6, 1, 12, 0), 0, InfoStamp(2024, 6, 1, 12, 0)},
  };
  for (const auto& c : cases) {
    const std::uint32_t moved = AddMinutesToStamp(c.stamp, c.minutes);
    EXPECT_EQ(moved, c.moved) << std::hex << c.stamp << std::dec << " + " << c.minutes;
    // What a save counts from the moved stamp is what it counted less by exactly the minutes.
    EXPECT_EQ(PackedMinutesBetween(moved, c.stamp), c.minutes) << std::hex << c.stamp;
  }
}

TEST(EditingStamps, StampsThatCannotMoveStay) {
  // Packed by hand with the shifts of AddMinutesToStamp: year at bit 20, day of year at bit 11,
  // hour at bit 6. Each of the two stamps breaks one range only: 24 fits the hour's bits but is no
  // hour, and 2026 has 365 days.
  const std::uint32_t hour24 = (2026u << 20) | (100u << 11) | (24u << 6);
  const std::uint32_t day367 = (2026u << 20) | (367u << 11);
  const struct {
    std::uint32_t stamp;
    std::int64_t minutes;
  } cases[] = {
      {0, 30},  // no drawing opened yet
      {hour24, 30},
      {day367, 30},
      {InfoStamp(kPackedYearMax, 12, 31, 23, 59), 1},
      {InfoStamp(0, 1, 1, 0, 0), -1},
      {InfoStamp(2026, 1, 1, 0, 0), std::int64_t{1} << 50},
      {InfoStamp(2026, 1, 1, 0, 0), -(std::int64_t{1} << 50)},
  };
  for (const auto& c : cases) EXPECT_EQ(AddMinutesToStamp(c.stamp, c.minutes), c.stamp) << std::hex << c.stamp;
}

// A clock that the shown dialog moves on, as the user's pause would.
struct TInfoFakeClock {
  std::uint32_t now = 0;
  int readings = 0;
  // The returned function holds a pointer to this object, so the fake clock must outlive it.
  TMinuteClock Clock() {
    return [this] {
      ++readings;
      return now;
    };
  }
};

TEST(EditingPause, ThirtyMinutesOpenMoveBothStampsAlsoWhenTheDialogThrows) {
  for (const bool throws : {false, true}) {
    TInfoFakeClock clock;
    clock.now = InfoStamp(2026, 12, 13, 10, 0);
    std::uint32_t first = InfoStamp(2026, 12, 13, 9, 0);
    std::uint32_t second = InfoStamp(2026, 12, 13, 9, 15);
    // The clock moves before the throw, so both rounds of the loop expect the same thirty minutes.
    const auto show = [&] {
      clock.now = InfoStamp(2026, 12, 13, 10, 30);
      if (throws) throw std::runtime_error("dialog failed");
    };
    if (throws) {
      EXPECT_THROW(RunEditingPause(clock.Clock(), {&first, &second}, show), std::runtime_error);
    } else {
      RunEditingPause(clock.Clock(), {&first, &second}, show);
    }
    // One reading before the dialog and one after it, on the normal path as well as on the
    // throwing one.
    EXPECT_EQ(clock.readings, 2);
    EXPECT_EQ(first, InfoStamp(2026, 12, 13, 9, 30)) << "throws " << throws;
    EXPECT_EQ(second, InfoStamp(2026, 12, 13, 9, 45)) << "throws " << throws;
    // A save now counts the hour and a half without the pause.
    EXPECT_EQ(PackedMinutesBetween(clock.now, first), 60);
    EXPECT_EQ(PackedMinutesBetween(clock.now, second), 45);
  }
}

TEST(EditingPause, NoDrawingMeansNoStampsToMove) {
  TInfoFakeClock clock;
  clock.now = InfoStamp(2026, 12, 13, 10, 0);
  std::uint32_t unset = 0;
  // Covers both ways of having nothing to move: a stamp of 0, which has day 0 and is returned as
  // it is, and a null pointer, which is skipped.
  RunEditingPause(clock.Clock(), {&unset, nullptr}, [&] { clock.now = InfoStamp(2026, 12, 13, 10, 30); });
  EXPECT_EQ(unset, 0u);
}

}  // namespace
}  // namespace kv
