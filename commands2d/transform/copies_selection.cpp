/*
 * Brackets a run that makes copies: the first function sets the automatic selection to 0 and
 * returns what it was, and the second takes that value, restores the word and hands the copies to
 * its set. A hold without its release leaves the word at 0.
 */
#include "commands2d/transform/copies_selection.h"

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/selection/selection_sets.h"
#include "foundation/core/bit_sets.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"

namespace kv {

namespace {
constexpr std::uint16_t kAutoSelectionRunning = 0x8000;
}  // namespace

TCopiesSelection HoldAutoSelection(bool copying) {
  TCopiesSelection held;
  TDrawingSettings& settings = DrawingSettings();
  held.word = settings.AutoSelection();
  held.held = copying && (held.word & kAutoSelectionRunning) != 0;
  if (held.held) settings.SetAutoSelection(0);
  return held;
}

void ReleaseAutoSelection(const TCopiesSelection& held, const std::vector<TEntityAddress>& copies,
                          std::int16_t fromSet) {
  if (!held.held) return;
  DrawingSettings().SetAutoSelection(held.word);
  const std::uint16_t low = held.word & 0xFFu;
  if (low == 0) return;
  ShowPromptMessage(Msg(1389));
  // A low byte of 0x04 gives set 2; one with several bits, such as 0x06, names no single set, and
  // the copies join none.
  const int n = SingleBitIndex16(static_cast<TBitSet16>(low));
  if (n < 0 || n > 7) return;
  TEntityRecord r;
  for (TEntityAddress a : copies) {
    // An address that cannot be read is skipped and the others still join.
    if (!ReadEntity(r, a)) continue;
    AddToSelectionSet(n, r);
    if (fromSet >= 0) RemoveFromSelectionSet(fromSet, r);
  }
}

}  // namespace kv
