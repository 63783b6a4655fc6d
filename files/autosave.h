#pragma once
// The autosave clock. The time of the last save is a reading of a steady clock, never a minute of
// the day: a save at 23:58 with an interval of 5 minutes is followed by an autosave at 00:03, and
// a change of the wall clock (summer time, a correction) neither stops nor hurries it.
#include <chrono>
#include <cstdint>
#include <functional>

namespace kv {

using TAutosaveClock = std::function<std::chrono::steady_clock::time_point()>;
// A test's clock; nullptr restores the steady clock.
void SetAutosaveClock(TAutosaveClock clock);

// The last save is now.
void ResetAutosaveClock();
// Whether an autosave is due: an interval above 0 (minutes, the drawing settings'
// kAutosaveIntervalAt), a drawing that may be written, and at least the interval's minutes since
// the last save.
bool AutosaveDue(std::int16_t intervalMinutes, bool readOnly);
// Whether CheckAutosave would start an autosave (or skip one for a save that runs) for the open
// drawing now. Changes nothing: the input wait asks it at every timer tick.
bool AutosaveDue();
// The input wait's check (every timer tick): collects an ended save thread; when an autosave is
// due, starts it, or skips it while a save runs; either way the clock starts again. A start that
// fails is reported against the drawing's autosave name, once an interval.
void CheckAutosave();

}  // namespace kv
