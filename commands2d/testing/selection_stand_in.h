#pragma once
// A stand-in for the selection by message (mode 503) in the editing commands' tests: a point puts
// the entities the test named into the selection's result set and hands the command a filter over
// it; any key ends the selection with that key. The prompts it was asked with are kept.
#include <cstdint>
#include <deque>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/selection/selection_sets.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"

namespace kv::testing {

struct TSelectionStandIn {
  std::vector<TEntityAddress> picks;   // what the next selection takes
  // When not empty, each selection takes the front entry (removed) in place of picks.
  std::deque<std::vector<TEntityAddress>> rounds;
  std::vector<std::int16_t> prompts;  // every selection's prompt, in order
};

inline TSelectionStandIn*& SelectionStandIn() {
  static TSelectionStandIn* current = nullptr;
  return current;
}

struct TSelectionStandInState {
  TInputEvent event;
};

// Registers mode 503 answering from the record, which must outlive the test's runs.
inline void RegisterSelectionStandIn(TSelectionStandIn& record) {
  SelectionStandIn() = &record;
  auto enter = [](TSelectionStandInState& s, TSelectionMessageRequest& io) -> std::int16_t {
    SelectionStandIn()->prompts.push_back(io.prompt);
    std::int16_t result = kModeLeave;
    RequestInputEvent(s.event, 0, result);
    return result;
  };
  auto step = [](TSelectionStandInState& s, TSelectionMessageRequest& io) -> std::int16_t {
    if (s.event.kind != kInputEventPoint) {
      io.resultKind = kSelectionKeyEnded;
      io.resultKey = s.event.key;
      return kModeLeave;
    }
    ClearSelectionSet(kSelectionResultSet);
    TSelectionStandIn& record = *SelectionStandIn();
    std::vector<TEntityAddress> picks = record.picks;
    if (!record.rounds.empty()) {
      picks = record.rounds.front();
      record.rounds.pop_front();
    }
    TEntityRecord r;
    for (TEntityAddress a : picks)
      if (ReadEntity(r, a)) AddToSelectionSet(kSelectionResultSet, r);
    InitEntityFilter(*io.filter);
    SetFilterSelectionSet(*io.filter, kSelectionResultSet);
    io.resultKind = kSelectionMade;
    io.pickedPoint = MakeVec(s.event.point[0], s.event.point[1], 0);
    return kModeLeave;
  };
  RegisterMode(kSelectionByMessageMode, DefineMode<TSelectionStandInState, TSelectionMessageRequest>(enter, step));
}

}  // namespace kv::testing
