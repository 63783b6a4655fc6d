#pragma once
// The automatic selection during a run that makes copies (enlarge, mirror): the word is held at 0
// while the copies are added, so that the store does not put each one into its set, and afterwards
// the copies of the run are placed in the set the word names, all at once.
#include <cstdint>
#include <vector>

#include "database/records/entity_record.h"

namespace kv {

struct TCopiesSelection {
  std::uint16_t word = 0;
  bool held = false;
};

// With copying and the word's bit 15 on: the word is remembered and set to 0.
TCopiesSelection HoldAutoSelection(bool copying);
// The word back; when its low byte is not 0, prompt 1389, and when it names one set 0..7 the
// copies join that set (and leave fromSet, when it is 0 or above).
void ReleaseAutoSelection(const TCopiesSelection& held, const std::vector<TEntityAddress>& copies,
                          std::int16_t fromSet);

}  // namespace kv
