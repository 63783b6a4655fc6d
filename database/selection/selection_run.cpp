/*
 * Walks the entities a filter lets through and hands each to a command's step, then puts the
 * shared state back. Run forgets the results of the last run, holds the auto-selection word, and
 * alternates step and break question until the walk, the user or the step ends it. Every way out
 * of the loop leads to the same cleanup of gauge, word and working sets. During the walk the step
 * calls back into Changing, Copied and Moved, which fill the list of addresses to pass over and
 * the list of copies to collect at the end.
 */
#include "database/selection/selection_run.h"

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/records/child_records.h"
#include "database/selection/selection_sets.h"
#include "database/store/entity_address.h"
#include "database/undo/entity_journal.h"
#include "foundation/core/bit_sets.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {

constexpr std::uint16_t kAutoSelectionRunning = 0x8000;
// A long run flashes the gauge now and then, so that it is seen to go on.
constexpr std::int32_t kGaugeFlashEvery = 20;

}  // namespace

THeldAutoSelection HoldAutoSelection(bool copying) {
  THeldAutoSelection held;
  TDrawingSettings& settings = DrawingSettings();
  held.word = settings.AutoSelection();
  held.held = copying && (held.word & kAutoSelectionRunning) != 0;
  if (held.held) settings.SetAutoSelection(0);
  return held;
}

void ReleaseAutoSelection(const THeldAutoSelection& held, const std::vector<TEntityAddress>& copies,
                          std::int16_t fromSet, bool flashGauge) {
  if (!held.held) return;
  DrawingSettings().SetAutoSelection(held.word);
  const std::uint16_t low = held.word & 0xFFu;
  if (low == 0) return;
  ShowPromptMessage(Msg(1389));
  // A word of 0x8004 leaves 4 here, which is bit 2, so the copies join set 2. When the index falls
  // outside 0 to 7 the word is already back and the prompt shown, but no copy is collected.
  const int n = SingleBitIndex16(static_cast<TBitSet16>(low));
  if (n < 0 || n > 7) return;
  TEntityRecord r;
  std::int32_t done = 0;
  for (TEntityAddress a : copies) {
    // An address that no longer reads is passed over and does not advance the gauge's count.
    if (!ReadEntity(r, a)) continue;
    AddToSelectionSet(n, r);
    if (fromSet >= 0) RemoveFromSelectionSet(fromSet, r);
    ++done;
    if (flashGauge && done % kGaugeFlashEvery == 0) SetGaugeHighlight((done / kGaugeFlashEvery) % 2 == 0);
  }
  if (flashGauge) SetGaugeHighlight(false);
}

bool TSelectionRun::AskBreak() {
  breakCode_ = static_cast<std::int16_t>(BreakPort().CheckBreak());
  return Broken();
}

void TSelectionRun::Changing(TEntityRecord& entity) {
  if (!options_.journalFirst) JournalEntityBeforeChange(entity);
}

void TSelectionRun::Copied(TEntityRecord& copy, bool journalled) {
  if (!journalled) JournalEntityCreated(copy);
  made_.insert(AddressKey(copy.addr));
  copies_.push_back(copy.addr);
}

void TSelectionRun::Moved(const TEntityRecord& entity) { made_.insert(AddressKey(entity.addr)); }

std::int32_t TSelectionRun::Run(const TEntityFilter& filter, const TStep& step) {
  count_ = 0;
  breakCode_ = kBreakNone;
  refused_ = false;
  made_.clear();
  copies_.clear();
  const THeldAutoSelection held = HoldAutoSelection(options_.copy);
  if (options_.journalFirst && !options_.copy) JournalFilteredEntities(filter);
  SetGaugeHighlight(true);
  TEntityFilter walk = filter;
  TEntityRecord r;
  bool stop = AskBreak();
  for (TEntityAddress a = FirstFilteredEntity(walk); !stop && ReadEntity(r, a); a = NextFilteredEntity(r, walk)) {
    // Without this a copy appended to the layer being walked would be copied in its turn, and the
    // walk might not end. The break is not asked for such an entity.
    if (made_.count(AddressKey(r.addr)) != 0) continue;
    if (count_ > 0 && count_ % kGaugeFlashEvery == 0) {
      SetGaugeHighlight(false);
      SetGaugeHighlight(true);
    }
    // The step may change or move its record freely: r keeps the links as read, and the walk goes
    // on from those.
    TEntityRecord entity = r;
    const TRunStep done = step(entity);
    if (done == TRunStep::kRefused) {
      if (!refused_) ReportEntityNotStored();
      refused_ = true;
      if (options_.stopOnRefused) break;
    }
    if (done == TRunStep::kDone) ++count_;
    if (done == TRunStep::kStop) break;
    // An entity the step deleted leaves the walk on its links as they were read.
    if (options_.followStep) {
      TEntityRecord now;
      if (ReadEntity(now, r.addr)) r = now;
    }
    stop = AskBreak();
  }
  SetGaugeHighlight(false);
  ReleaseAutoSelection(held, copies_, options_.copiesLeaveSet);
  for (std::int16_t set : options_.emptiedSets) {
    if (set >= 0) ClearSelectionSet(set);
  }
  return count_;
}

}  // namespace kv
