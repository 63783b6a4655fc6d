/*
 * Registers four modes as sets of enter, step and cancel functions, each set working on its own
 * state struct and on the request block its caller passes. The full run takes two steps with a
 * user event between them: the first renders, the second may make a hard copy. The entity runs
 * copy their block into the state on entry and do all their work in a single step. In both kinds a
 * step value of 0 means nothing is left to do, so a further step just leaves the mode.
 */
#include "model3d/views/shaded_run_modes.h"

#include <algorithm>
#include <iterator>

#include "engine/ports/global_commands.h"
#include "engine/ports/output.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace shaded_runs {

constexpr std::int32_t kRender = 1, kPictureShown = 50, kDone = 0;
constexpr int kHardCopyToFile = 2;
constexpr std::int16_t kRunPrompt = Msg(5771);

// The key menu emptied and shown, the gauge lit: the picture takes the drawing window.
void PrepareRun() {
  ClearKeyMenu();
  RefreshKeyMenu();
  SetGaugeHighlight(true);
}

// ---- 1074 ------------------------------------------------------------------------------------

struct TRunState {
  // Goes from kRender to kPictureShown to kDone.
  std::int32_t step;
  std::uint8_t record[kMode1034RecordSize];
  std::int16_t recordWord;
  std::int16_t hardCopyKind;
};

std::int16_t EnterRun(TRunState& s, TMode1074Request*) {
  // A run starts only while the shading state is 0; with any other value the mode leaves on entry
  // and nothing is rendered.
  s.step = Sys().shadingState == 0 ? kRender : kDone;
  return s.step == kDone ? kModeLeave : kModeStay;
}

// Copies the block's record and word into the state first and fills the rendering values from that
// copy; light, quality and the three flags come straight from the block.
void Render(TRunState& s, TMode1074Request& b) {
  b.pending = 0;
  PrepareRun();
  ShowPromptMessage(kRunPrompt);
  std::copy(std::begin(b.record), std::end(b.record), s.record);
  s.recordWord = b.word;
  TShadedRunValues values;
  std::copy(std::begin(s.record), std::end(s.record), values.record);
  values.recordWord = s.recordWord;
  values.light = b.word2;
  values.quality = b.word3;
  values.flags[0] = b.flag;
  values.flags[1] = b.flag2;
  values.flags[2] = b.flag3;
  ShadingPort().RunShadedRenderingWith(values);
}

// An empty name means no copy is wanted. The block's flag3, already passed to the rendering as
// flags[2], here picks the whole screen (nonzero) or the drawing window (zero).
void HardCopy(TRunState& s, const TMode1074Request& b) {
  if (b.name.Length() == 0) return;
  s.hardCopyKind = kHardCopyToFile;
  THardCopyRequest r;
  r.kind = s.hardCopyKind;
  r.target = std::string(b.name.View());
  r.mode = HardCopyPort().HardCopyMode();
  r.printSize = 1;
  if (b.flag3 != 0) {
    HardCopyPort().HardCopyScreen(r);
  } else {
    HardCopyPort().HardCopyDrawingWindow(r);
  }
}

// The block is read again after the user's event, for the name and flag3, so the caller must keep
// it alive across both steps.
std::int16_t StepRun(TRunState& s, TMode1074Request* b) {
  if (b == nullptr) return kModeLeave;
  switch (s.step) {
    case kRender:
      Render(s, *b);
      // Set before waiting, so the next event leads to the hard copy and not to a second
      // rendering.
      s.step = kPictureShown;
      // The picture stays on the screen until the user answers.
      return kModeReadEvent;
    case kPictureShown:
      HardCopy(s, *b);
      s.step = kDone;
      return kModeLeave;
    default: return kModeLeave;
  }
}

// ---- 1076, 1077, 1078 ------------------------------------------------------------------------

struct TEntityRunState {
  std::int16_t step;
  TEntityRecord record;
  std::int16_t value1, value2;
};

template <class TBlock>
std::int16_t EnterEntityRun(TEntityRunState& s, TBlock* b) {
  s.step = 1;
  // Without a block the state's record and values are left untouched, yet the step is still armed.
  if (b != nullptr) {
    s.record = b->record;
    s.value1 = b->value1;
    s.value2 = b->value2;
  }
  return kModeStay;
}

template <class TBlock>
std::int16_t ShadeEntity(TEntityRunState& s, TBlock* b, bool draws) {
  if (s.step != 1) return kModeLeave;
  // Cleared before the work, so the run happens once per entry.
  s.step = 0;
  if (b != nullptr) b->flag = 0;
  PrepareRun();
  // With draws false, the flag is still cleared, the key menu emptied and the gauge lit; only the
  // prompt and the shading are left out.
  if (draws) {
    ShowPromptMessage(kRunPrompt);
    ShadingPort().ShadeEntityRecord(s.record, s.value1, s.value2);
  }
  return kModeLeave;
}

// Serves both state types, because 0 is kDone for the full run and fails the test for 1 in
// ShadeEntity.
template <class TState, class TBlock>
void Cancelled(TState& s, TBlock*) {
  s.step = 0;
}

void RegisterAll() {
  RegisterMode(kShadedRunMode,
               DefineMode<TRunState, TMode1074Request*>(EnterRun, StepRun, Cancelled<TRunState, TMode1074Request>));
  RegisterMode(kShadedEntityStateMode,
               DefineMode<TEntityRunState, TShadedEntityStateRequest*>(
                   EnterEntityRun<TShadedEntityStateRequest>,
                   [](TEntityRunState& s, TShadedEntityStateRequest* b) { return ShadeEntity(s, b, true); },
                   Cancelled<TEntityRunState, TShadedEntityStateRequest>));
  // Same state and block as the mode above; only the false passed for draws differs.
  RegisterMode(kShadedFrameMode,
               DefineMode<TEntityRunState, TShadedEntityStateRequest*>(
                   EnterEntityRun<TShadedEntityStateRequest>,
                   [](TEntityRunState& s, TShadedEntityStateRequest* b) { return ShadeEntity(s, b, false); },
                   Cancelled<TEntityRunState, TShadedEntityStateRequest>));
  // Needs its own instantiations because its block is a separate type, with a 16-bit flag instead
  // of a byte.
  RegisterMode(kShadedEntityMode, DefineMode<TEntityRunState, TShadedEntityRequest*>(
                                      EnterEntityRun<TShadedEntityRequest>,
                                      [](TEntityRunState& s, TShadedEntityRequest* b) { return ShadeEntity(s, b, true); },
                                      Cancelled<TEntityRunState, TShadedEntityRequest>));
}

}  // namespace shaded_runs
}  // namespace

void RegisterShadedRunModes() { shaded_runs::RegisterAll(); }

}  // namespace kv
