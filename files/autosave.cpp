#include "files/autosave.h"

#include <utility>

#include "database/drawing/drawing_state.h"
#include "files/save_thread.h"
#include "foundation/core/context.h"
#include "shell/startup/engine_startup.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace autosave {

struct TAutosaveState {
  TAutosaveClock clock;
  std::chrono::steady_clock::time_point lastSave{};
};

TAutosaveState& AutosaveState() { return Ctx().State<TAutosaveState>(); }

std::chrono::steady_clock::time_point AutosaveNow() {
  const TAutosaveState& state = AutosaveState();
  return state.clock ? state.clock() : std::chrono::steady_clock::now();
}

}  // namespace autosave
}  // namespace

void SetAutosaveClock(TAutosaveClock clock) { autosave::AutosaveState().clock = std::move(clock); }

void ResetAutosaveClock() { autosave::AutosaveState().lastSave = autosave::AutosaveNow(); }

bool AutosaveDue(std::int16_t intervalMinutes, bool readOnly) {
  if (intervalMinutes <= 0 || readOnly) return false;
  return autosave::AutosaveNow() - autosave::AutosaveState().lastSave >= std::chrono::minutes(intervalMinutes);
}

void CheckAutosave() {
  // Every tick collects a save that has ended, so that its end is reported on the main thread soon.
  CollectSaveThread();
  const TSaveHooks& hooks = SaveHooks();
  if (!hooks.drawing) return;
  const TSaveDrawing drawing = hooks.drawing();
  if (!drawing.open) return;
  if (!AutosaveDue(DrawingSettings().Short(kAutosaveIntervalAt), drawing.readOnly)) return;
  // The clock starts again whatever happens: a save running has just written the drawing, and a
  // start that failed is tried again after an interval rather than reported at every tick.
  ResetAutosaveClock();
  if (SaveRunning()) return;
  if (const int code = StartAutosave()) ReportSaveError(CurrentAutosaveName(drawing), code);
}

}  // namespace kv
