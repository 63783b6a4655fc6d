// The machine's own rows on the function-key menu, the message lines, direct drawing and the
// rubber-band figures that follow the cursor.
#include <algorithm>
#include <cstdint>
#include <string>

#include "display/devices/gdt_device.h"
#include "display/pipeline/world_primitives.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "engine/feedback/rubber_band.h"
#include "macro/vm/vm_entity_rows.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/builtins/core_row_access.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace core_rows {
namespace {

// Lets macros relabel function keys, show menus and messages, draw directly and set the figure
// that follows the cursor. A row takes its arguments off the VM stack in reverse of its signature
// string, so the last argument comes off first, and it gives up without acting when a pop or a
// memory read fails. Strings, points and polygons arrive as references into macro memory and are
// copied into local values before the display code gets them. RegisterCoreScreenRows ties the
// handlers to their row numbers, and a handler's pops must stay in step with the signature given
// there.
inline constexpr std::uint8_t kGaugeCyan[3] = {128, 255, 255};

// Pops nothing and pushes nothing, which matches the empty signature of its rows, so a macro that
// calls one goes on with its stack unchanged.
void ScreenNoOp() {}

void KeyToMenuTitle() {
  std::int16_t menu = 0, key = 0;
  if (VmPopInteger(menu) && VmPopInteger(key)) SetKeyToMenuTitle(key, menu);
}

void ToggleKeyText() {
  bool on = false;
  TStrArg label;
  std::int16_t key = 0;
  TShortString text;
  // The short-circuit keeps the pops in stack order: state, label, key. The label's characters are
  // read last, once the stack is clear of the arguments.
  if (!VmPopBoolean(on) || !PopStr(label) || !VmPopInteger(key) || !ReadStr(label, text)) return;
  std::string padded(text.View().substr(0, kMenuKeyLabelLength));
  // A text shorter than the label is filled with blanks after the cut, so the label handed on has
  // exactly kMenuKeyLabelLength characters; an empty text gives a blank label.
  padded.resize(kMenuKeyLabelLength, ' ');
  SetToggleKeyLabelText(key, padded, on);
}

void ToggleKeyMessage() {
  bool on = false;
  std::int16_t message = 0, key = 0;
  if (!VmPopBoolean(on) || !VmPopInteger(message) || !VmPopInteger(key)) return;
  char label[kKeyLabelLength];
  GetKeyLabelText(message, label);
  // The label is a fixed-width field, so it goes on with its explicit size and nothing here relies
  // on a terminating zero.
  SetToggleKeyLabelText(key, {label, sizeof label}, on);
}

void MenuNumber() {
  std::int16_t n = 0;
  if (VmPopInteger(n)) SetMenuNumber(n);
}
void InfoMessage() {
  std::int16_t n = 0;
  if (VmPopInteger(n)) ShowInfoMessage(n);
}
void PromptMessage() {
  std::int16_t n = 0;
  if (VmPopInteger(n)) ShowPromptMessage(n);
}

void GaugeHighlight() {
  bool on = false;
  if (!VmPopBoolean(on)) return;
  // Switching off sets white, not whatever background was there before, so two switches on need
  // just one switch off.
  if (on)
    StatusPort().SetGaugeBackground(kGaugeCyan[0], kGaugeCyan[1], kGaugeCyan[2]);
  else
    StatusPort().SetGaugeBackground(255, 255, 255);
}

// Text at a character cell of the drawing window, or of the text screen while the graphics
// device is closed.
void CellText() {
  bool plain = false;
  std::int16_t ignored = 0, colour = 0, row = 0, column = 0;
  TStrArg arg;
  TShortString text;
  // The value named ignored still has to be popped: without it colour, row and column would each
  // be taken from the wrong place on the stack.
  if (!VmPopBoolean(plain) || !VmPopInteger(ignored) || !VmPopInteger(colour) || !VmPopInteger(row) ||
      !VmPopInteger(column) || !PopStr(arg) || !ReadStr(arg, text))
    return;
  // On the text screen column and row go on as character cells, and neither colour nor plain has
  // an effect.
  if (Sys().graphicsOpen == 0) {
    TextConsolePort().WriteCrtText(column, row, text.View());
    return;
  }
  // A character size that is not positive falls back to 8 x 16; a zero size would otherwise put
  // texts for different cells on the same spot.
  const int w = Sys().charWidth > 0 ? Sys().charWidth : 8;
  const int h = Sys().charHeight > 0 ? Sys().charHeight : 16;
  // Cell times size can leave the 16-bit range: column 5000 at width 8 gives 40000, which is held
  // at 32767 instead of wrapping to a negative position.
  const auto cell = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
  DeviceText(cell(column * w), cell(row * h), text.View(), colour, 0, plain ? 1 : 0, 0);
}

void WorldLine() {
  std::int16_t style = 0, colour = 0;
  float y2 = 0, x2 = 0, y1 = 0, x1 = 0;
  if (!VmPopInteger(style) || !VmPopInteger(colour) || !VmPopReal(y2) || !VmPopReal(x2) || !VmPopReal(y1) ||
      !VmPopReal(x1))
    return;
  // The device is tested after the pops, so the arguments are off the stack even when nothing can
  // be drawn.
  if (Sys().graphicsOpen != 0) DrawWorldLine(colour, style, x1, y1, x2, y2);
}

void KeyHint() {
  TStrArg arg;
  std::int16_t key = 0;
  TShortString text;
  if (PopStr(arg) && VmPopInteger(key) && ReadStr(arg, text)) SetKeyHint(key, text.View());
}

void KeyText() {
  TStrArg dest;
  std::int16_t key = 0;
  if (!PopStr(dest) || !VmPopInteger(key)) return;
  // A key number for which GetKey returns null leaves the macro's string as it was, without an
  // error.
  if (const TBtnState* k = GetKey(key)) WriteStr(dest, k->label.View());
}

void ViewWord() {
  std::int32_t varAt = 0;
  if (!VmPopAddress(varAt)) return;
  // The row has two results: the word goes through the address, the flag onto the stack. When the
  // word cannot be written, the error is raised and no flag is pushed.
  if (!VmWriteInt16(varAt, CoreRowState().viewWord)) {
    VmError(kVmAddressMessage);
    return;
  }
  VmPushBoolean(CoreRowState().viewWordFlag != 0);
}

// The polygon's segments from point start to point count - 1, and the closing one back to start.
void PolygonLines() {
  std::int16_t style = 0, colour = 0, count = 0, start = 0;
  bool closed = false;
  std::int32_t polygonAt = 0;
  if (!VmPopInteger(style) || !VmPopInteger(colour) || !VmPopAddress(polygonAt) || !VmPopBoolean(closed) ||
      !VmPopInteger(count) || !VmPopInteger(start))
    return;
  TVec3 p[36];
  if (!ReadPolygon(polygonAt, p)) return;
  // Only the points the polygon holds: indexes outside it draw nothing.
  if (start < 0 || count > 36 || start >= count) return;
  // With start 2 and count 5 the loop draws 2-3 and 3-4, and a closed polygon gets 4-2 as well.
  // Count is the end of the range, not the number of segments.
  for (int i = start; i + 1 < count; ++i) DrawWorldLine(colour, style, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
  if (closed) DrawWorldLine(colour, style, p[count - 1].x, p[count - 1].y, p[start].x, p[start].y);
}

// ---- Rubber bands -----------------------------------------------------------------------------------

void EchoOutline() {
  std::int16_t colour = 0;
  std::int32_t qAt = 0, pAt = 0, originAt = 0;
  if (!VmPopInteger(colour) || !VmPopAddress(qAt) || !VmPopAddress(pAt) || !VmPopAddress(originAt)) return;
  TVec3 origin, p, q;
  // The band is set once the three points have been read, so a bad address leaves the present band
  // alone.
  if (ReadVec(originAt, origin) && ReadVec(pAt, p) && ReadVec(qAt, q)) SetRubberBandOutline(origin, p, q, colour);
}

void EchoDrag() {
  std::int32_t baseAt = 0, filterAt = 0;
  if (!VmPopAddress(baseAt) || !VmPopAddress(filterAt)) return;
  TVec3 base;
  if (!ReadVec(baseAt, base)) return;
  // The base point is already a local copy here. VmUseFilter runs the lambda on the entity filter
  // at the macro's address, and a nonzero code from it becomes the VM error.
  if (const std::int16_t e = VmUseFilter(filterAt, [&](TEntityFilter& f) { SetEchoDragEntities(f, base); }))
    VmError(e);
}

// The three points are the centre, the offset and the pivot; the turn starts at angle 0.
void EchoTurn() {
  std::int32_t pivotAt = 0, offsetAt = 0, centreAt = 0, filterAt = 0;
  if (!VmPopAddress(pivotAt) || !VmPopAddress(offsetAt) || !VmPopAddress(centreAt) || !VmPopAddress(filterAt))
    return;
  TVec3 centre, offset, pivot;
  if (!ReadVec(centreAt, centre) || !ReadVec(offsetAt, offset) || !ReadVec(pivotAt, pivot)) return;
  if (const std::int16_t e =
          VmUseFilter(filterAt, [&](TEntityFilter& f) { SetEchoRotateEntities(f, centre, offset, pivot, 0.0f); }))
    VmError(e);
}

void EchoLine() {
  std::int16_t colour = 0;
  bool negate = false;
  std::int32_t bAt = 0, aAt = 0;
  if (!VmPopInteger(colour) || !VmPopBoolean(negate) || !VmPopAddress(bAt) || !VmPopAddress(aAt)) return;
  TVec3 a, b;
  if (ReadVec(aAt, a) && ReadVec(bAt, b)) SetRubberBandLine(a, b, colour, negate);
}

// Shared body for the rows with signature "lbbi". A further figure can use it if its setter takes
// the point, the line flag, the colour and the negate flag in that order, which differs from the
// order of the pops.
template <class Setter>
void EchoAround(Setter setter) {
  std::int16_t colour = 0;
  bool negate = false, line = false;
  std::int32_t aAt = 0;
  if (!VmPopInteger(colour) || !VmPopBoolean(negate) || !VmPopBoolean(line) || !VmPopAddress(aAt)) return;
  TVec3 a;
  if (ReadVec(aAt, a)) setter(a, line, colour, negate);
}
void EchoDiameterCircle() { EchoAround(SetRubberBandDiameterCircle); }
void EchoCircle() { EchoAround(SetRubberBandCircle); }

void EchoCircle3P() {
  std::int16_t colour = 0;
  bool negate = false, line = false;
  std::int32_t bAt = 0, aAt = 0;
  if (!VmPopInteger(colour) || !VmPopBoolean(negate) || !VmPopBoolean(line) || !VmPopAddress(bAt) ||
      !VmPopAddress(aAt))
    return;
  TVec3 a, b;
  if (ReadVec(aAt, a) && ReadVec(bAt, b)) SetRubberBandCircle3P(a, b, line, colour, negate);
}

void EchoPolyline() {
  std::int16_t colour = 0, last = 0, first = 0;
  bool negate = false, closed = false;
  std::int32_t originAt = 0, polygonAt = 0;
  if (!VmPopInteger(colour) || !VmPopBoolean(negate) || !VmPopBoolean(closed) || !VmPopAddress(originAt) ||
      !VmPopInteger(last) || !VmPopInteger(first) || !VmPopAddress(polygonAt))
    return;
  TVec3 p[36], origin;
  // Just x and y of the origin are handed on; its z is read with the point but not used.
  if (ReadPolygon(polygonAt, p) && ReadVec(originAt, origin))
    SetRubberBandPolyline(p, first, last, origin.x, origin.y, closed, colour, negate);
}

void EchoFigure() {
  std::int16_t colour = 0, last = 0, first = 0;
  bool negate = false, line = false, closed = false;
  std::int32_t pivotAt = 0, offsetAt = 0, centreAt = 0, figureAt = 0;
  // Ten pops mirror "liilllbbbi" from right to left. Several neighbours share a type, so swapping
  // two of them would still compile and run but mix up the flags or the points.
  if (!VmPopInteger(colour) || !VmPopBoolean(negate) || !VmPopBoolean(line) || !VmPopBoolean(closed) ||
      !VmPopAddress(pivotAt) || !VmPopAddress(offsetAt) || !VmPopAddress(centreAt) || !VmPopInteger(last) ||
      !VmPopInteger(first) || !VmPopAddress(figureAt))
    return;
  TVec3 p[36], centre, offset, pivot;
  if (ReadPolygon(figureAt, p) && ReadVec(centreAt, centre) && ReadVec(offsetAt, offset) && ReadVec(pivotAt, pivot))
    SetRubberBandText(p, first, last, closed, centre, offset, pivot, line, 0.0f, colour, negate);
}

void EchoRectangle() {
  std::int16_t colour = 0;
  bool negate = false;
  float beyond = 0, before = 0, right = 0, left = 0;
  std::int32_t aAt = 0;
  // The four distances come off as beyond, before, right, left and are passed on in the macro's
  // own order, left, right, before, beyond.
  if (!VmPopInteger(colour) || !VmPopBoolean(negate) || !VmPopReal(beyond) || !VmPopReal(before) ||
      !VmPopReal(right) || !VmPopReal(left) || !VmPopAddress(aAt))
    return;
  TVec3 a;
  if (ReadVec(aAt, a)) SetRubberBandRectangle(a, left, right, before, beyond, colour, negate);
}

}  // namespace
}  // namespace core_rows

// In the signatures i is a 16-bit integer, l a 32-bit value or address, r a real, b a boolean and
// s a string; a letter after > is the result the row pushes. A changed handler needs its string
// changed with it.
void RegisterCoreScreenRows() {
  using namespace core_rows;
  constexpr TBuiltinTable a = TBuiltinTable::a;
  RegisterBuiltin(a, 4, KeyToMenuTitle, "ii");
  RegisterBuiltin(a, 5, ToggleKeyText, "isb");
  RegisterBuiltin(a, 6, ToggleKeyMessage, "iib");
  RegisterBuiltin(a, 7, MenuNumber, "i");
  RegisterBuiltin(a, 8, InfoMessage, "i");
  RegisterBuiltin(a, 9, PromptMessage, "i");
  RegisterBuiltin(a, 76, GaugeHighlight, "b");
  RegisterBuiltin(a, 80, CellText, "siiiib");
  RegisterBuiltin(a, 159, WorldLine, "rrrrii");
  RegisterBuiltin(a, 180, KeyHint, "is");
  RegisterBuiltin(a, 241, KeyText, "is");
  RegisterBuiltin(a, 246, ViewWord, "l>b");
  RegisterBuiltin(a, 190, PolygonLines, "iibli" "i");
  RegisterBuiltin(a, 165, EchoOutline, "llli");
  RegisterBuiltin(a, 166, EchoDrag, "ll");
  RegisterBuiltin(a, 168, EchoTurn, "llll");
  RegisterBuiltin(a, 186, EchoLine, "llbi");
  RegisterBuiltin(a, 191, EchoDiameterCircle, "lbbi");
  RegisterBuiltin(a, 192, EchoCircle, "lbbi");
  RegisterBuiltin(a, 193, EchoCircle3P, "llbbi");
  RegisterBuiltin(a, 194, EchoPolyline, "liilbbi");
  RegisterBuiltin(a, 195, EchoFigure, "liilllbbbi");
  RegisterBuiltin(a, 217, EchoRectangle, "lrrrrbi");
  // These three rows share the handler that does nothing, so their numbers stay registered.
  for (int row : {167, 185, 245}) RegisterBuiltin(a, row, ScreenNoOp, "");
}

}  // namespace kv
