// Mode 3005: the menu, the polygon's input or pick, the destination and the cut (polygon_cut.h).
#include <algorithm>
#include <string>
#include <type_traits>

#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/highlight.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "render/images/image_output.h"
#include "render/images/image_slots.h"
#include "render/images/polygon_cut.h"
#include "render/photo/construction_entities.h"

namespace kv {
namespace {
namespace polygon_cut_mode {

constexpr int kMenuNumber = 949;
constexpr std::int16_t kDestinationPathSlot = 21;
// The lines of the entered polygon are added and deleted under this one number, so that deleting
// them finds exactly the set drawn here.
constexpr int kLineSet = 14;

// The state tells Step which request has just been answered, so each function that asks for
// something sets it before asking.
enum : std::int32_t {
  kStateMenu = 1,
  kStateDestination = 20,
  kStateFill = 22,
  kStateCut = 23,
  kStateCutDone = 24,
  kStatePolygon = 41,
};

// Carries everything from one Step to the next: a request is filled in after the function that
// made it has returned, so its target has to live here and not on the stack.
struct TPolygonCutState {
  std::int32_t state;
  std::int32_t returnState;
  TShortString dialogName;
  TShortString source;
  TShortString destination;
  // 1 while two opposite corners are being entered, 0 for a polygon entered point by point.
  std::uint8_t rectangle;
  std::int32_t count;
  // In drawing units until Cut, where CutPicture turns them into picture pixels in place. Only the
  // first count entries are meaningful.
  TVec3 vertices[kCutVertexMax];
  TEntityRecord pick;
  // Set only while a highlight is drawn, so that RemoveHighlight can be called at any time.
  std::uint8_t highlight;
  // The first two are opposites: Enter sets them to 1 and 0, and the menu only ever swaps them.
  std::uint8_t eraseInside, cutOut, makePolygon;
  TPointRequest point;
  TOpenFileRequest file;
};
// Rules out members such as std::string, which is why names are kept as TShortString and converted
// where needed.
static_assert(std::is_trivially_destructible_v<TPolygonCutState>);

// A stored setting outside the range is pulled to the nearer end, so 5 counts as 1 and -3 as 0.
// Cut relies on this when it computes 1 - choice.
std::int16_t FillChoice() {
  return std::clamp<std::int16_t>(DrawingSettings().Short(settings_at::kPolygonCutFill), 0, 1);
}

void RemoveHighlight(TPolygonCutState& s) {
  if (s.highlight) DrawEntityHighlight(false, s.pick, false, true);
  s.highlight = 0;
}

void DeleteLines() { DeleteConstructionLines(NilAddress(), kLineSet); }

// Clears the previous answer before asking. The new one is read from s.point by the next Step,
// while the value returned here goes back to the caller of the mode.
std::int16_t AskPoint(TPolygonCutState& s) {
  s.point = TPointRequest{};
  std::int16_t result = 0;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t ShowMenu(TPolygonCutState& s) {
  s.state = kStateMenu;
  ResetCursorEcho();
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  ShowPromptMessage(Msg(2524));
  // The key numbers given here are the ones MenuAnswer switches on, so the two have to be changed
  // together.
  SetToggleKeyLabel(1, Msg(4197), s.eraseInside != 0, true);
  SetToggleKeyLabel(2, Msg(4198), s.cutOut != 0, true);
  SetKeyLabel(4, Msg(4199), true);
  SetKeyLabel(6, Msg(4200), true);
  SetKeyLabel(7, Msg(4194), true);
  ShowExitKey();
  return AskPoint(s);
}

std::int16_t AskPolygonPoint(TPolygonCutState& s) {
  s.state = kStatePolygon;
  ClearKeyMenu();
  SetToggleKeyLabel(1, Msg(3927), s.makePolygon != 0, true);
  ShowExitKey();
  // The count decides the prompt: with no vertex the cursor echo is reset, and with some it
  // follows from the first corner of a rectangle or from the last vertex of a polygon.
  if (s.count == 0) {
    ResetCursorEcho();
    ShowPromptMessage(Msg(s.rectangle ? 2545 : 2543));
  } else if (s.rectangle) {
    TSystemVariables& sys = Sys();
    sys.echoKind = kEchoRubberRectangle;
    sys.basePoint[0] = s.vertices[0].x;
    sys.basePoint[1] = s.vertices[0].y;
    sys.basePoint[2] = s.vertices[0].z;
    sys.basePointSet = 1;
    sys.lineFromBase = 0;
    ShowPromptMessage(Msg(2546));
  } else {
    SetRubberLineFrom(s.vertices[s.count - 1]);
    ShowPromptMessage(Msg(2544));
  }
  return AskPoint(s);
}

std::int16_t AskDestination(TPolygonCutState& s) {
  s.state = kStateDestination;
  ResetCursorEcho();
  ClearKeyMenu();
  ShowExitKey();
  FileDialogKind() = kFileDialogKindSave;
  // Emptied before asking, because Step takes an empty name for a dialog without an answer.
  s.destination = TShortString();
  std::int16_t result = 0;
  RequestOpenFile(&s.dialogName, kDestinationPathSlot, Msg(1965), Msg(s.cutOut ? 2525 : 2540), 0, 0,
                  &s.destination, 1, s.file, result);
  return result;
}

std::int16_t ShowFillMenu(TPolygonCutState& s) {
  s.state = kStateFill;
  ClearKeyMenu();
  const std::int16_t fill = FillChoice();
  // The fill in force is shown as the pressed key; key 1 stands for 0 and key 2 for 1.
  SetToggleKeyLabel(1, Msg(6273), fill == 0, true);
  SetToggleKeyLabel(2, Msg(6274), fill == 1, true);
  ShowExitKey();
  return AskPoint(s);
}

// The entered polygon closed: stored as an entity, or its closing line drawn.
std::int16_t ClosePolygon(TPolygonCutState& s) {
  if (s.makePolygon) {
    // The stored polygon takes the place of the provisional lines, so these go first.
    DeleteLines();
    std::uint8_t edges[kCutVertexMax];
    std::fill(std::begin(edges), std::end(edges), std::uint8_t{1});
    AddPolygonEntity(s.count, s.vertices, edges, NilAddress());
  } else {
    AddConstructionLine(true, s.vertices[s.count - 1], s.vertices[0], kLineSet, NilAddress());
  }
  return AskDestination(s);
}

std::int16_t PolygonPoint(TPolygonCutState& s) {
  const TVec3 p = MakeVec(s.point.point[0], s.point.point[1], s.point.point[2]);
  // There is room for the new vertex, since the polygon is closed as soon as the array is full.
  s.vertices[s.count++] = p;
  if (s.rectangle) {
    // After the first corner the second one is still to be asked for.
    if (s.count < 2) return AskPolygonPoint(s);
    // The second corner is copied because its place in the array is about to be overwritten.
    // Corners (0, 0) and (4, 3) become (0, 0), (0, 3), (4, 3), (4, 0), in order around the
    // rectangle.
    const TVec3 p1 = s.vertices[0], p2 = p;
    s.vertices[0] = p1;
    s.vertices[1] = MakeVec(p1.x, p2.y, p1.z);
    s.vertices[2] = p2;
    s.vertices[3] = MakeVec(p2.x, p1.y, p1.z);
    s.count = 4;
    if (s.makePolygon) {
      const std::uint8_t edges[4] = {1, 1, 1, 1};
      AddPolygonEntity(4, s.vertices, edges, NilAddress());
    } else {
      for (int k = 0; k < 4; ++k) AddConstructionLine(true, s.vertices[k], s.vertices[(k + 1) % 4], kLineSet, NilAddress());
    }
    return AskDestination(s);
  }
  // The first vertex has nothing to be joined to; each later one is joined to its predecessor.
  if (s.count >= 2) AddConstructionLine(true, s.vertices[s.count - 2], p, kLineSet, NilAddress());
  // The last vertex the array can hold closes the polygon without waiting for the exit key.
  if (s.count == kCutVertexMax) return ClosePolygon(s);
  return AskPolygonPoint(s);
}

std::int16_t PolygonKey(TPolygonCutState& s) {
  switch (FunctionKeyIndex(s.point.key)) {
    case 1:
      // Toggling keeps the vertices entered so far, and the same point is asked for again.
      s.makePolygon = s.makePolygon ? 0 : 1;
      ShowInfoMessage(Msg(s.makePolygon ? 2541 : 2542));
      return AskPolygonPoint(s);
    case 20:
      // With fewer than three vertices there is no area, so leaving drops the entry and returns to
      // the menu. With three or more, the same key completes the polygon.
      if (s.count == 0 || s.rectangle || s.count < 3) {
        DeleteLines();
        s.count = 0;
        return ShowMenu(s);
      }
      return ClosePolygon(s);
    default: return AskPolygonPoint(s);
  }
}

std::int16_t PickPolygon(TPolygonCutState& s) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  TEntityRecord record;
  const TVec3 at = MakeVec(s.point.point[0], s.point.point[1], s.point.point[2]);
  if (!PickNearestEntity(record, at, filter, false)) return ShowMenu(s);
  if (record.type != TEntityType::polygon) {
    ShowInfoMessage(Msg(2522));
    return ShowMenu(s);
  }
  // The old highlight has to go while s.pick still holds the entity it was drawn for.
  RemoveHighlight(s);
  s.pick = record;
  if (record.attr != 1) {
    DrawEntityHighlight(true, s.pick, false, false);
    s.highlight = 1;
  }
  // Keeps a stored count within the vertex array. The copy below always takes the full array,
  // whatever the count.
  s.count = std::clamp<std::int32_t>(record.npnts, 0, kCutVertexMax);
  std::copy(record.poly, record.poly + kCutVertexMax, s.vertices);
  return AskDestination(s);
}

std::int16_t MenuAnswer(TPolygonCutState& s) {
  // An answer that is not a key is a point on the drawing, taken as the pick of an existing
  // polygon.
  if (s.point.kind != kPointKeyEnded) return PickPolygon(s);
  switch (FunctionKeyIndex(s.point.key)) {
    case 1:
    // Either key swaps the two choices, so exactly one of them remains set.
    case 2: std::swap(s.eraseInside, s.cutOut); break;
    case 4: s.returnState = kStateMenu; return ShowFillMenu(s);
    case 6:
    case 7:
      s.rectangle = FunctionKeyIndex(s.point.key) == 7 ? 1 : 0;
      s.count = 0;
      return AskPolygonPoint(s);
    case 20:
      RemoveHighlight(s);
      ResetCursorEcho();
      return kModeLeave;
    default: break;
  }
  return ShowMenu(s);
}

std::int16_t Cut(TPolygonCutState& s) {
  std::string source;
  const int slot = FindPictureUnderPolygon(s.count, s.vertices, source);
  s.source = TShortString(source);
  const std::string destination(s.destination.View());
  std::int32_t width = 0, height = 0;
  bool mono = false;
  // Without a picture under the polygon, or with one whose sizes cannot be read, nothing is cut
  // and only the provisional lines are removed.
  if (slot != 0 && GetImageFileInfo(OemNameToSystem(source), width, height, mono) == 0) {
    const std::int16_t choice = FillChoice();
    ShowCutSummary(source, destination, s.cutOut != 0, choice);
    const int z = ZoomStepOfScaleIndex(ZoomTable().Step());
    const TImageSlot* shown = ImageSlots().Slot(slot);
    // In an inverted slot 0 and 1 change places, so the chosen fill is turned round to look as
    // chosen on the screen.
    const int fill = shown != nullptr && shown->inverted ? 1 - choice : choice;
    if (CutPicture(source, slot, destination, s.cutOut != 0, fill, z, s.count, s.vertices) == kCutFailed)
      ShowInfoMessage(Msg(2548));
    if (!s.makePolygon) DeleteLines();
    // The destination may itself be on show in a slot, and a cut-out usually has a different size
    // than the file it replaces.
    ResizeSlotsForFile(destination);
  } else if (!s.makePolygon) {
    DeleteLines();
  }
  // The next Step then clears the vertices and the highlight and shows the menu again.
  s.state = kStateCutDone;
  std::int16_t result = 0;
  SetStayInMode(result);
  return result;
}

std::int16_t Enter(TPolygonCutState& s) {
  s.eraseInside = 1;
  s.cutOut = 0;
  s.makePolygon = 0;
  s.count = 0;
  s.dialogName = TShortString();
  return ShowMenu(s);
}

std::int16_t Step(TPolygonCutState& s) {
  switch (s.state) {
    case kStateMenu: return MenuAnswer(s);
    case kStatePolygon:
      if (s.point.kind == kPointKeyEnded) return PolygonKey(s);
      return PolygonPoint(s);
    case kStateDestination:
      // Both a good status and a name are needed; otherwise the polygon is dropped along with its
      // lines and its highlight.
      if (s.file.status == 0 && !s.destination.View().empty()) {
        s.state = kStateCut;
        return Cut(s);
      }
      DeleteLines();
      RemoveHighlight(s);
      s.count = 0;
      return ShowMenu(s);
    case kStateFill:
      if (s.point.kind == kPointKeyEnded) {
        const int key = FunctionKeyIndex(s.point.key);
        // Keys 1 and 2 store 0 and 1. Any other key, or a point, leaves the setting alone and
        // returns to the menu.
        if (key == 1 || key == 2) DrawingSettings().SetShort(settings_at::kPolygonCutFill, static_cast<std::int16_t>(key - 1));
      }
      return ShowMenu(s);
    case kStateCutDone:
      s.count = 0;
      RemoveHighlight(s);
      return ShowMenu(s);
    default: return ShowMenu(s);
  }
}

// Usable in every state, as removing a highlight that was not drawn does nothing.
void Cancel(TPolygonCutState& s) {
  RemoveHighlight(s);
  ResetCursorEcho();
}

}  // namespace polygon_cut_mode
}  // namespace

void RegisterPolygonCutMode() {
  using namespace polygon_cut_mode;
  RegisterMode(kPolygonCutMode, DefineMode<TPolygonCutState, void>(Enter, Step, Cancel));
}

}  // namespace kv
