#pragma once
// The toggle commands: the display switches (mode 549) with the layer's place in the repaint order
// (mode 585), and the direct actions the global commands run: switches flipped, the current style
// and layer colour stepped, the last entity or group erased, the last step undone, the previous
// view and a regeneration of the drawing's display.
//
// A switch that changes how entities look is followed by a redraw of the entities it affects
// alone (erased as they looked, drawn as they look now), so the window is never repainted whole.
#include <cstdint>

namespace kv {

// Values of the display-switch menu that the drawing record has no known place for; the program
// keeps them for its run, as it keeps the cursor's preferences.
struct TToggleSwitchValues {
  bool switch142 = false;          // global command 515, messages 142/143
  std::int16_t word11 = 0;         // 0..10
  std::int16_t colour12 = 0;       // 0 none, else a colour
  std::int16_t word13 = 0;         // not negative
  float real15 = 1.0f;             // above 0
  std::int16_t listWord18 = 1;     // 1..4
};
TToggleSwitchValues& ToggleSwitchValues();

// The new state on the info line: `messageOn` when on, else `messageOff`.
void ReportSwitch(bool on, std::int16_t messageOn, std::int16_t messageOff);

// The display switches, each flipped with its redraw and its message. `which` of
// ToggleDimensionPoints: 0 the dimension points, 1 the dimension measuring points.
void ToggleTextsAsPlaceholders();
void ToggleDimensionPoints(int which);
void ToggleHatching();
void ToggleLineWidths();
void ToggleLineTypes();
void ToggleOvershoot();
void ToggleSymbolInsertMarks();
void ToggleAttributeTexts();
void ToggleArcCentres();
void ToggleFillDisplay();
// The view state's fill display switch as it stands.
bool FillDisplayOn();
// The switch alone: no repaint, no message, the switches bar left as it shows.
void SetFillDisplay(bool on);

// Global command 515: the drawing switch of messages 142/143.
void ToggleSwitch142();
// The point input's relative input kind (0..3; a higher kind is refused with message 2719).
void SetRelativeInputKind(int kind);
// Global commands 522 and 582: the last step undone or redone, and the window drawn afresh.
void UndoLastCommand();
void RedoLastCommand();
// Global commands 520 and 521: the current layer's last entity, or the group it belongs to,
// erased in one undo step of its own.
void EraseLastEntity();
void EraseLastGroup();
// Writes and reads back the drawing's header and pen tables, then repaints the whole view.
void RegenerateDrawing();
// Global command 514.
void ZoomPreviousView();
// Global commands 539/540, 526/527 and 543/544: the current width, line type and layer colour one
// up or down.
void StepLineWidth(bool up);
void StepLineType(bool up);
void StepLayerColour(bool up);
// After command 531 has flipped the current layer's switch: messages 140/141.
void ReportLayerSwitch();

}  // namespace kv
