/*
 * Answers the journal from the live system variables and drawing settings, but keeps the second
 * counters itself, zeroing them once the drawing's opening time has changed.
 */
#include "database/drawing/journal_fields.h"

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/system_variables.h"

namespace kv {

namespace {
constexpr std::size_t kJournalShortNameLength = 8;
}  // namespace

std::string TDrawingJournalFields::DrawingShortName() {
  return Sys().drawingName.Str().substr(0, kJournalShortNameLength);
}

std::int32_t TDrawingJournalFields::EditingMinutes() {
  return DrawingSettings().Long(settings_at::kEditMinutesTotal);
}

// Both counter methods call this first, so a change of drawing needs no signal: 75 seconds
// gathered at opening time 1000 read as 0 at 2000.
void TDrawingJournalFields::FollowOpening() {
  if (Sys().drawingOpenedTime == opening_) return;
  opening_ = Sys().drawingOpenedTime;
  for (std::int32_t& s : seconds_) s = 0;
}

std::int32_t TDrawingJournalFields::TimeCounter(TDrawingTimeCounter counter) {
  FollowOpening();
  return seconds_[static_cast<int>(counter)];
}

void TDrawingJournalFields::AddToTimeCounter(TDrawingTimeCounter counter, std::int32_t seconds) {
  FollowOpening();
  seconds_[static_cast<int>(counter)] += seconds;
}

void InstallJournalFields() {
  // Static, so that the object outlives this call and the installed pointer stays valid.
  static TDrawingJournalFields fields;
  InstallJournalDrawingPort(&fields);
}

}  // namespace kv
