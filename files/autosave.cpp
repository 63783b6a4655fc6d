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

// The open drawing, when an autosave of it is due.
bool DueDrawing(TSaveDrawing& drawing) {
  const TSaveHooks& hooks = SaveHooks();
  if (!hooks.drawing) return false;
  drawing = hooks.drawing();
  return drawing.open && AutosaveDue(DrawingSettings().Short(kAutosaveIntervalAt), drawing.readOnly);
}

}  // namespace autosave
}  // namespace

void SetAutosaveClock(TAutosaveClock clock) { autosave::AutosaveState().clock = std::move(clock); }

void ResetAutosaveClock() { autosave::AutosaveState().lastSave = autosave::AutosaveNow(); }

bool AutosaveDue(std::int16_t intervalMinutes, bool readOnly) {
  if (intervalMinutes <= 0 || readOnly) return false;
  return autosave::AutosaveNow() - autosave::AutosaveState().lastSave >= std::chrono::minutes(intervalMinutes);
}

bool AutosaveDue() {
  TSaveDrawing drawing;
  return autosave::DueDrawing(drawing);
}

void CheckAutosave() {
  // Every tick collects a save that has ended, so that its end is reported on the main thread soon.
  CollectSaveThread();
  TSaveDrawing drawing;
  if (!autosave::DueDrawing(drawing)) return;
  // The clock starts again whatever happens: a save running has just written the drawing, and a
  // start that failed is tried again after an interval rather than reported at every tick.
  ResetAutosaveClock();
  if (SaveRunning()) return;
  if (const int code = StartAutosave()) ReportSaveError(CurrentAutosaveName(drawing), code);
}

}  // namespace kv
