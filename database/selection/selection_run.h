#pragma once
// The one walk of the commands that act on a selection (move and copy, rotate, enlarge, mirror,
// erase, and the commands to come): every entity of the filter in turn, the user's break asked
// before the first and after each, the gauge lit while it runs, copies that the walk meets again
// at their layer's tail passed over, a copy the store refuses reported once (the run goes on past
// it or stops, as the command asks), the auto-selection word held while copies are made and the
// copies placed in its set at the end, and the command's working sets emptied at the end, whatever
// ended the run. The command brings its step for one entity and keeps its undo step, its device
// drawing and its messages around the run.
//
// Held auto-selection: with copies and the word's bit 15 on, the word is 0 during the run, so that
// the store does not put each copy (and each of its children) into the set; at the end the word
// is back, prompt 1389 says so when it names a set, and the copies join that set when it names one
// of 0..7 (and leave copiesLeaveSet).
#include <array>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"
#include "foundation/ports/engine.h"

namespace kv {

// The auto-selection word as a run of copies found it.
struct THeldAutoSelection {
  std::uint16_t word = 0;
  bool held = false;
};
// With copying and the word's bit 15 on, the word is 0 until the release.
THeldAutoSelection HoldAutoSelection(bool copying);
// The word back, prompt 1389 when it names sets, and the copies in its set when it names one of
// 0..7 (each leaving fromSet, unless that is below 0). With flashGauge, a long collection flashes
// the gauge (off at the 20th, 60th, ... copy, on at the 40th, 80th, ...) and leaves it off.
void ReleaseAutoSelection(const THeldAutoSelection& held, const std::vector<TEntityAddress>& copies,
                          std::int16_t fromSet, bool flashGauge = false);

// What a step did with its entity.
enum class TRunStep : std::uint8_t {
  kDone,     // acted on: counted
  kPassed,   // left as it was (not its kind, a layer that may not be edited)
  kRefused,  // the store refused its copy; the entity is as it was
  kStop,     // the run ends here, the entity counted when the step acted on it first
};

struct TSelectionRunOptions {
  // The run makes copies: the auto-selection word is held.
  bool copy = false;
  // A refused copy ends the run; else the run goes on past it. Reported once either way.
  bool stopOnRefused = false;
  // Every entity of the filter is journalled before the first change: for steps that change more
  // than the entity they are given (a wall turns its openings).
  bool journalFirst = false;
  // The walk goes on from the entity as the step left it (a step that appends copies after it or
  // moves its neighbours); else from the entity as it was read (a step that moves it elsewhere).
  bool followStep = false;
  // The copies leave this set when they join the auto-selection's set.
  std::int16_t copiesLeaveSet = -1;
  // Working sets emptied when the run ends.
  std::array<std::int16_t, 2> emptiedSets = {-1, -1};
};

class TSelectionRun {
 public:
  using TStep = std::function<TRunStep(TEntityRecord&)>;

  explicit TSelectionRun(TSelectionRunOptions options) : options_(options) {}

  // Walks the filter; the step gets a copy of each entity. The count of steps that acted.
  std::int32_t Run(const TEntityFilter& filter, const TStep& step);

  // For the step: journals the entity before it changes (unless the run journalled all first).
  void Changing(TEntityRecord& entity);
  // For the step: a copy it made, journalled as created unless journalled says it was already;
  // the walk passes it and it joins the auto-selection's set at the end.
  void Copied(TEntityRecord& copy, bool journalled = false);
  // For the step: an entity the walk may meet again (moved to another layer's tail) and must pass.
  void Moved(const TEntityRecord& entity);

  std::int32_t Count() const { return count_; }
  bool Broken() const { return breakCode_ != kBreakNone; }
  // What the last ask of the break answered.
  std::int16_t BreakCode() const { return breakCode_; }
  bool Refused() const { return refused_; }
  const std::vector<TEntityAddress>& Copies() const { return copies_; }

 private:
  bool AskBreak();

  TSelectionRunOptions options_;
  std::int32_t count_ = 0;
  std::int16_t breakCode_ = kBreakNone;
  bool refused_ = false;
  std::unordered_set<std::uint32_t> made_;
  std::vector<TEntityAddress> copies_;
};

}  // namespace kv
