/*
 * Stores what measuring produces, a result text or a marked point, and handles the text parameters
 * such a result is placed in. PlaceResultText opens and ends its own undo step, while AddMarkPoint
 * journals into a step its caller has opened. The parameter functions work in two halves around
 * one TTextParameterAsk: AskTextParameter notes the key and starts a request on the current
 * setting, and TextParameterAnswered later writes the value back by that key.
 */
#include "commands2d/measure/measure_texts.h"

#include "commands2d/ports/annotation.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"

#include <cmath>

namespace kv {

bool PlaceResultText(const TShortString& text, const TVec3& at, std::int16_t label) {
  // The layer is read once, so both group closings address the same one.
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  BeginUndoStep();
  CloseLayerGroup(layer);
  const bool placed = TextPlacementPort().PlaceText(text, at);
  CloseLayerGroup(layer);
  // The step is ended even when the port refused the text, so no undo step stays open after a
  // failure.
  EndUndoStep(label);
  return placed;
}

bool AddMarkPoint(float x, float y) {
  TEntityRecord point;
  InitEntityRecord(point, TEntityType::pt);
  point.mrkpnt = MakeVec(x, y, DrawingSettings().DefaultBase());
  // Storing comes first: a refused point returns here and is neither drawn nor journalled.
  if (!AddEntity(point, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
    ReportEntityNotStored();
    return false;
  }
  EditDisplayPort().DrawEntity(point, kDrawDraw);
  JournalEntityCreated(point);
  return true;
}

void ShowTextParameterKeys() {
  SetKeyLabel(1, Msg(3428), true);
  SetKeyLabel(2, Msg(3429), true);
  SetKeyLabel(3, Msg(3430), true);
  SetKeyLabel(4, Msg(3530), true);
  SetKeyLabel(5, Msg(3531), true);
}

std::int16_t AskTextParameter(int key, TTextParameterAsk& ask) {
  const TDrawingSettings& settings = DrawingSettings();
  std::int16_t result = kModeLeave;
  // The key is kept with the answer because TextParameterAnswered has nothing else to tell it
  // which setting the value belongs to. The request gets pointers into ask, so ask must live until
  // the answer has been taken.
  ask.key = static_cast<std::int16_t>(key);
  switch (key) {
    case 1:
      ask.value = settings.Real(settings_at::kTextHeight);
      RequestGetLength(&ask.value, Msg(365), 1, ask.length, result);
      break;
    case 2:
      ask.value = settings.Real(settings_at::kTextAngle);
      RequestGetAngle(&ask.value, Msg(366), 0, ask.angle, result);
      break;
    case 3:
      ask.number = settings.Short(settings_at::kTextWidth);
      RequestGetInteger(&ask.number, 2, Msg(367), 1, ask.integer, result);
      break;
    case 4:
      ask.value = settings.Real(settings_at::kTextSlant);
      RequestGetAngle(&ask.value, Msg(679), 1, ask.angle, result);
      break;
    case 5:
      ask.value = settings.Real(settings_at::kTextAspect);
      RequestGetReal(&ask.value, 10, Msg(680), 0, ask.real, result);
      break;
    // Key 0 makes a later TextParameterAnswered change nothing.
    default: ask.key = 0; break;
  }
  return result;
}

void TextParameterAnswered(const TTextParameterAsk& ask) {
  TDrawingSettings& settings = DrawingSettings();
  switch (ask.key) {
    case 1:
      // A height of 0 or less is dropped and the old height stays.
      if (ask.value > 0) settings.SetReal(settings_at::kTextHeight, ask.value);
      break;
    case 2: settings.SetReal(settings_at::kTextAngle, ask.value); break;
    case 3: settings.SetShort(settings_at::kTextWidth, ask.number); break;
    case 4: settings.SetReal(settings_at::kTextSlant, ask.value); break;
    case 5:
      // The limit is on the size, not the sign: -0.5 is stored, 0.03 is dropped, and 0 passes by
      // the first test.
      if (ask.value == 0 || std::fabs(ask.value) >= kLeastWidthFactor) settings.SetReal(settings_at::kTextAspect, ask.value);
      break;
    default: break;
  }
}

}  // namespace kv
