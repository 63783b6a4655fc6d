#pragma once
// What the foundation asks of the drawing database: its ports, each naming its implementer.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What the work journal (foundation/work_journal.h) asks of the open drawing: the fields of its
// settings that a save block shows and the counter that work periods add to. The settings belong
// to the drawing database, which installs its implementation; until then (and in tests) a default
// without a drawing (an empty short name, every counter 0, nothing added) or a fake stands in.
// The three time counters of the drawing settings that the save block shows, in seconds. The
// journal's own work periods accumulate in kWorkPeriodCounter.
enum class TDrawingTimeCounter : std::uint8_t { HT = 0, PT = 1, UT = 2 };
inline constexpr TDrawingTimeCounter kWorkPeriodCounter = TDrawingTimeCounter::UT;

class TJournalDrawingPort {
 public:
  static constexpr std::string_view kImplementer = "database";
  virtual ~TJournalDrawingPort() = default;
  // The 8-character short-name field of the drawing settings as stored (OEM); the journal pads or
  // cuts it to 8 characters.
  virtual std::string DrawingShortName() = 0;
  // The second of the two editing-time counters of the drawing settings, in minutes.
  virtual std::int32_t EditingMinutes() = 0;
  virtual std::int32_t TimeCounter(TDrawingTimeCounter counter) = 0;
  // Adds seconds to a time counter of the drawing settings.
  virtual void AddToTimeCounter(TDrawingTimeCounter counter, std::int32_t seconds) = 0;
};

template <>
TJournalDrawingPort& DefaultPort<TJournalDrawingPort>();
inline TJournalDrawingPort& JournalDrawingPort() { return Port<TJournalDrawingPort>(); }
// nullptr restores the default.
inline void InstallJournalDrawingPort(TJournalDrawingPort* port) { InstallPort(port); }

}  // namespace kv
