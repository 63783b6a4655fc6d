/*
 * Turns version numbers into the content of an information dialog and keeps the time the dialog is
 * open out of the editing time. RunEditingPause reads its clock, runs the dialog, reads the clock
 * again and hands the difference to AddMinutesToStamp for each stamp it was given.
 * AddMinutesToStamp unpacks a stamp, carries minutes into days and days into years, and packs the
 * result again. Nothing here touches a window, so a test can drive it with its own clock.
 */
#include "shell/dialogs/info_dialog_state.h"

#include <charconv>

#include "foundation/core/date_time.h"

namespace kv {

namespace {

constexpr int kInfoClientWidth = 490;
constexpr int kInfoClientHeight = 280;
constexpr int kInfoLogoSize = 280;
constexpr std::int64_t kInfoMinutesPerDay = 24 * 60;

int InfoDaysInYear(int year) { return IsLeapYear(year) ? 366 : 365; }

// Floor division: a negative minute count carries into the previous day.
std::int64_t InfoFloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::string InfoDialogVersionText(const TVersionNumbers& numbers) {
  // Formatted without the process locale: the text is the program's, not the user's.
  char buffer[40];
  // If the number does not fit the buffer, the text becomes "?" and the padding below still brings
  // it to four characters.
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, ProgramVersionOf(numbers), std::chars_format::fixed, 2);
  std::string text = error == std::errc() ? std::string(buffer, end) : std::string("?");
  if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
  if (numbers.versionRead == 1) text += "." + std::to_string(numbers.build);
  return text;
}

TInfoDialogState MakeInfoDialogState(const TVersionNumbers& numbers) {
  TInfoDialogState state;
  state.caption = "Info / pauza (přerušení času zpracování)";
  state.versionLabel = "Verze:";
  state.versionText = InfoDialogVersionText(numbers);
  state.okText = "OK";
  state.clientWidth = kInfoClientWidth;
  state.clientHeight = kInfoClientHeight;
  state.logoSize = kInfoLogoSize;
  return state;
}

TMinuteClock SystemMinuteClock() {
  return [] {
    std::uint32_t now = 0;
    GetNowPacked(now);
    return now;
  };
}

std::uint32_t AddMinutesToStamp(std::uint32_t stamp, std::int64_t minutes) {
  std::int16_t year16, dayOfYear16, hour, minute;
  UnpackDateTime(stamp, year16, dayOfYear16, hour, minute);
  std::int64_t year = year16;
  std::int64_t dayOfYear = dayOfYear16;
  // Day 0 is no date: also the stamp 0 of a drawing never opened, which moving would make look set.
  if (dayOfYear < 1 || dayOfYear > InfoDaysInYear(static_cast<int>(year)) || hour > 23 || minute > 59) return stamp;
  // Far beyond the years a stamp holds: refused before the year walk below could take long.
  if (minutes > (kPackedYearMax + 1) * 366 * kInfoMinutesPerDay ||
      minutes < -(kPackedYearMax + 1) * 366 * kInfoMinutesPerDay)
    return stamp;

  // Minutes are added first and the overflow carried after: 23:45 plus 30 gives 1455, which is one
  // day and minute 15, so 0:15 on the next day.
  const std::int64_t minuteOfDay = hour * 60 + minute + minutes;
  dayOfYear += InfoFloorDiv(minuteOfDay, kInfoMinutesPerDay);
  const std::int64_t newMinuteOfDay = minuteOfDay - InfoFloorDiv(minuteOfDay, kInfoMinutesPerDay) * kInfoMinutesPerDay;
  while (dayOfYear > InfoDaysInYear(static_cast<int>(year))) {
    dayOfYear -= InfoDaysInYear(static_cast<int>(year));
    if (++year > kPackedYearMax) return stamp;
  }
  // Going back, the year drops before its length is added: 1 January 2001 0:10 less 20 minutes
  // gives minute -10, so day 0 at 23:50, then day 366 of 2000.
  while (dayOfYear < 1) {
    if (--year < 0) return stamp;
    dayOfYear += InfoDaysInYear(static_cast<int>(year));
  }
  return (static_cast<std::uint32_t>(year) << 20) | (static_cast<std::uint32_t>(dayOfYear) << 11) |
         (static_cast<std::uint32_t>(newMinuteOfDay / 60) << 6) | static_cast<std::uint32_t>(newMinuteOfDay % 60);
}

void RunEditingPause(const TMinuteClock& clock, TEditingStamps stamps, const std::function<void()>& show) {
  const std::uint32_t start = clock();
  // Reads the clock once for both stamps, so they move by the same amount. It runs on exactly one
  // of the two paths below.
  const auto movePastPause = [&] {
    const std::int64_t elapsed = PackedMinutesBetween(clock(), start);
    for (std::uint32_t* stamp : {stamps.first, stamps.second}) {
      if (stamp != nullptr) *stamp = AddMinutesToStamp(*stamp, elapsed);
    }
  };
  try {
    show();
  } catch (...) {
    movePastPause();
    throw;
  }
  movePastPause();
}

}  // namespace kv
