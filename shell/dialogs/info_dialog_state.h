#pragma once
// The information dialog without its window: what it shows, and the pause it stands for. The
// minutes the dialog stays open are not counted as working time on the drawing: both editing
// start stamps move forward by them, so a following save adds that much less to the drawing's
// minute counters. The window (kavrel_ui) shows TInfoDialogState and runs itself inside
// RunEditingPause.
#include <cstdint>
#include <functional>
#include <string>

#include "shell/startup/version_texts.h"

namespace kv {

// Texts of the form are UTF-8: they go to the toolkit as they are.
struct TInfoDialogState {
  std::string caption;
  std::string versionLabel;
  std::string versionText;  // "10.30.0", or "9.00" without the version record
  std::string okText;
  int clientWidth = 0;
  int clientHeight = 0;
  int logoSize = 0;  // the square logo panel at the left, which alone is the splash window
};

// "%4.2f" of the program version, then ".<build>" when the version record was read.
std::string InfoDialogVersionText(const TVersionNumbers& numbers);
TInfoDialogState MakeInfoDialogState(const TVersionNumbers& numbers);

// The current local date and time as a packed minute stamp (foundation/core/date_time.h). A test
// gives its own.
using TMinuteClock = std::function<std::uint32_t()>;
TMinuteClock SystemMinuteClock();

// The packed stamp moved by a number of minutes (negative moves it back), across days and years.
// A stamp of 0 (none set), a stamp whose fields are out of their ranges, and a result beyond the
// years a stamp can hold give the stamp unchanged.
std::uint32_t AddMinutesToStamp(std::uint32_t stamp, std::int64_t minutes);

// The two editing start stamps a pause moves.
struct TEditingStamps {
  std::uint32_t* first = nullptr;
  std::uint32_t* second = nullptr;
};

// Runs show (the modal dialog) as a pause: the minutes between the clock's readings before and
// after it are added to both stamps, also when show throws; the exception then goes on.
void RunEditingPause(const TMinuteClock& clock, TEditingStamps stamps, const std::function<void()>& show);

}  // namespace kv
