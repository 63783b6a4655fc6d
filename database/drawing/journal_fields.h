#pragma once
// What the work journal shows of the open drawing, answered from the drawing: its short name, the
// editing minutes kept over every save, and the three second counters of a save block.
//
// The settings record has no place of its own for the short name or the second counters: the
// short name is the drawing name cut to eight characters, the plot and hidden-line counters stay 0
// until something measures them, and the journal's work periods add up for the drawing as long as
// it stays open.
#include <cstdint>
#include <string>

#include "foundation/ports/database.h"

namespace kv {

class TDrawingJournalFields final : public TJournalDrawingPort {
 public:
  std::string DrawingShortName() override;
  std::int32_t EditingMinutes() override;
  std::int32_t TimeCounter(TDrawingTimeCounter counter) override;
  void AddToTimeCounter(TDrawingTimeCounter counter, std::int32_t seconds) override;

 private:
  // The counters belong to the opening whose time they were started at: another opening (or a new
  // drawing) starts them at 0.
  void FollowOpening();
  std::uint32_t opening_ = 0;
  std::int32_t seconds_[3] = {0, 0, 0};
};

// Installs one TDrawingJournalFields for the run.
void InstallJournalFields();

}  // namespace kv
