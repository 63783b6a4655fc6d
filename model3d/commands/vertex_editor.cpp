/*
 * Edits the outlines of polygons and slabs, in two layers. The exported functions check a change,
 * journal it, erase the old image, store the record and draw it again; the mode built on them
 * collects the keys and points. Each turn, Step reads the answer left in the state, carries it out
 * or moves to another step, and Ask then issues the request for that step. A picked record and its
 * vertex or edge number stay in the state for the step that follows, so a pick has to come before
 * its change. The mode opens and closes the undo step; the change functions just journal into it.
 */
#include "model3d/commands/vertex_editor.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/styled_segments.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/distances.h"
#include "geometry/matrices.h"
#include "geometry/polygon_vertex_edit.h"
#include "model3d/commands/command_frame.h"
#include "model3d/commands/transform_run.h"

namespace kv {
namespace {
namespace vertex_editor {

constexpr std::int16_t kNothingVisible = Msg(5012);
constexpr std::int16_t kSeenEdgeOn = Msg(2423);
constexpr std::int16_t kFullOutline = Msg(5455);
constexpr std::int16_t kInsertLabel = Msg(4535);
constexpr std::int16_t kDeleteLabel = Msg(4536);
constexpr std::int16_t kMoveLabel = Msg(4537);
constexpr std::int16_t kToggleLabel = Msg(4542);
constexpr std::int16_t kAllVisibleLabel = Msg(4610);
constexpr std::int16_t kAllHiddenLabel = Msg(4611);
constexpr int kFunctionMenu = 152;
// Used both for SetDisplayMode and as the display word of the point request that follows it, so
// that the two agree.
constexpr std::int16_t kLastParallelView = 4;
// A point request that takes the vertex pick (request word 5).
constexpr std::int16_t kVertexPickWord = 5;

// These are not key numbers: MenuKey maps keys 1, 2, 3, 5, 6 and 7 onto them.
enum TFunction : std::int16_t { kInsert = 0, kDelete = 1, kMove = 2, kToggle = 3, kAllVisible = 4, kAllHidden = 5 };
// Insert and toggle go from the menu to kPickEdge, and insert alone goes on to kNewVertex. Delete
// and move go to kPickVertex, and move alone goes on to kNewPosition. The two functions over a
// selection use kSelect. kViewDefinition and kGlobal are detours that come back to the step kept
// in saved.
enum TStep : std::int16_t {
  kLeave = 0,
  kMenu = 1,
  kViewDefinition = 2,
  kPickEdge = 3,
  kNewVertex = 4,
  kPickVertex = 5,
  kNewPosition = 6,
  kGlobal = 7,
  kSelect = 8,
};

// The plan's matrix is the identity whatever the display keeps from the last projected view.
TMat4 CurrentViewMatrix() {
  const TSavedView view = SaveCurrentView(false);
  if (IsProjectedView(view.kind)) return view.matrix;
  TMat4 identity;
  SetIdentity(identity);
  return identity;
}

// The bound for work on the outline, in place of npnts itself: a count of -1 gives 0 and one above
// the maximum gives the maximum, so an index below it stays under kMaxPolygonVertices.
int Count(const TEntityRecord& p) { return std::clamp<int>(p.npnts, 0, kMaxPolygonVertices); }

// Asked before the mode moves on to a step that takes a new position: where the outline is seen as
// a line, a point on the screen does not settle a point in its plane.
bool EdgeOnRefused(const TEntityRecord& p) {
  if (!IsSeenEdgeOn(p.poly, Count(p), CurrentViewMatrix())) return false;
  ShowInfoMessage(kSeenEdgeOn);
  return true;
}

// The checked change takes the record's place: journalled and taken off the screen first, stored
// and drawn after.
void StoreChanged(TEntityRecord& polygon, const TEntityRecord& changed) {
  // The journal and the erase both need the old record, so they come before the assignment.
  // Erasing after it would go over the new outline and leave the old one on the screen.
  JournalEntityBeforeChange(polygon);
  EditDisplayPort().DrawEntity(polygon, kDrawErase);
  polygon = changed;
  ShowElementHeights(polygon);
  UpdateEntity(polygon);
  EditDisplayPort().DrawEntity(polygon, kDrawDraw);
}

// What the mode keeps between turns. The polygon and its vertex or edge number are set by a pick
// and read by the next step; saved is the step a detour returns to. The answers to requests arrive
// in point and selection after Ask has returned, and the next Step reads them there.
struct TVertexEditState {
  std::int16_t step = 0, saved = 0;
  TEntityRecord polygon;
  std::int16_t function = 0;
  std::int16_t vertex = 0, edge = 0;
  std::int16_t globalBlock = 0;
  TSelectionPolygon selectionPolygon{};
  TSelectionMessageRequest selection;
  TEntityFilter filter;
  TPointRequest point;
};
// Stops the build if a member that needs a destructor, such as a std::string, is added to the
// state.
static_assert(std::is_trivially_destructible_v<TVertexEditState>);

}  // namespace vertex_editor
}  // namespace

// Builds the new outline in a copy, so a refusal leaves the caller's record as it was. The new
// vertex follows vertex number edge: with 4 vertices and edge 2, indices 2 and 3 move to 3 and 4,
// the point goes to index 2 and the count becomes 5. Edge 4, the closing one, moves nothing and
// the point is appended at index 4.
bool InsertPolygonVertex(TEntityRecord& polygon, int edge, const TVec3& picked) {
  using namespace vertex_editor;
  const int n = Count(polygon);
  if (n >= kMaxPolygonVertices || edge < 1 || edge > n) return false;
  const TMat4 view = CurrentViewMatrix();
  TVec3 point{};
  if (!PlaceOnPolygonPlane(polygon.poly, n, view, picked, point)) return false;
  TEntityRecord changed = polygon;
  // Runs from the top down, so that each entry is copied before the one below it is written over
  // it.
  for (int i = n; i > edge; --i) {
    changed.poly[i] = changed.poly[i - 1];
    changed.isln[i] = changed.isln[i - 1];
  }
  changed.poly[edge] = point;
  // The half that starts at the new vertex is shown; the half before it keeps the flag of the edge
  // that was split.
  changed.isln[edge] = true;
  changed.npnts = static_cast<std::int16_t>(n + 1);
  // Tested with the new count and the 0-based index of the new vertex, which equals the 1-based
  // number of the edge.
  if (IsPolygonSelfIntersecting(changed.poly, n + 1, edge, view)) return false;
  StoreChanged(polygon, changed);
  return true;
}

bool MovePolygonVertex(TEntityRecord& polygon, int vertex, const TVec3& picked) {
  using namespace vertex_editor;
  const int n = Count(polygon);
  if (vertex < 1 || vertex > n) return false;
  const TMat4 view = CurrentViewMatrix();
  // The offset from the first vertex to the top point, taken from the old record. With these at
  // (0, 0, 0) and (0, 0, 200), moving vertex 1 to (-20, -10, 0) puts the top point at (-20, -10,
  // 200); moving another vertex leaves it in place.
  const TVec3 thickness = SubVec(polygon.thick, polygon.poly[0]);
  TVec3 point{};
  if (!PlaceOnPolygonPlane(polygon.poly, n, view, picked, point)) return false;
  TEntityRecord changed = polygon;
  changed.poly[vertex - 1] = point;
  changed.thick = AddVec(changed.poly[0], thickness);
  if (IsPolygonSelfIntersecting(changed.poly, n, vertex - 1, view)) return false;
  StoreChanged(polygon, changed);
  return true;
}

// Works on the record itself without a copy, because each refusal is settled before the journal
// call. Three vertices must remain, so a triangle is left alone, with neither a message nor a
// result to tell the caller.
void DeletePolygonVertex(TEntityRecord& polygon, int vertex) {
  using namespace vertex_editor;
  const int n = Count(polygon);
  if (n < 4 || vertex < 1 || vertex > n) return;
  JournalEntityBeforeChange(polygon);
  EditDisplayPort().DrawEntity(polygon, kDrawErase);
  // The top point stays above the first vertex.
  if (vertex == 1) polygon.thick = AddVec(polygon.poly[1], SubVec(polygon.thick, polygon.poly[0]));
  // Must follow the line above, which reads the old first two vertices. Deleting vertex 2 of 4
  // moves indices 2 and 3 to 1 and 2. The flag of the edge that began at the deleted vertex goes
  // too, so the edge closing the gap keeps the flag of the one before it.
  for (int i = vertex - 1; i + 1 < n; ++i) {
    polygon.poly[i] = polygon.poly[i + 1];
    polygon.isln[i] = polygon.isln[i + 1];
  }
  // The last slot still holds a copy of the vertex moved down from it, so it is cleared before the
  // record is stored.
  polygon.poly[n - 1] = TVec3{};
  polygon.isln[n - 1] = false;
  polygon.npnts = static_cast<std::int16_t>(n - 1);
  ShowElementHeights(polygon);
  UpdateEntity(polygon);
  EditDisplayPort().DrawEntity(polygon, kDrawDraw);
}

void ToggleEdgeVisibility(TEntityRecord& polygon, int edge) {
  using namespace vertex_editor;
  if (edge < 1 || edge > Count(polygon)) return;
  JournalEntityBeforeChange(polygon);
  EditDisplayPort().DrawEntity(polygon, kDrawErase);
  // The flag sits at the index of the vertex the edge starts from: edge 4 of a square is flag 3,
  // the side from vertex 4 back to vertex 1.
  polygon.isln[edge - 1] = !polygon.isln[edge - 1];
  UpdateEntity(polygon);
  EditDisplayPort().DrawEntity(polygon, kDrawDraw);
}

// Narrows the caller's filter to editable polygons and slabs and then walks it; the filter stays
// narrowed afterwards. The walk ends at a nil address or at the first record that cannot be read.
void SetAllEdgeVisibility(TEntityFilter& filter, bool visible) {
  using namespace vertex_editor;
  FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
  FilterAllowType(filter, static_cast<int>(TEntityType::slab3d));
  SetFilterEditableOnly(filter);
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
       at = NextFilteredEntity(r, filter)) {
    if (r.type != TEntityType::polygon && r.type != TEntityType::slab3d) continue;
    // The change is made in a copy, because NextFilteredEntity goes on from r as it was read.
    TEntityRecord p = r;
    JournalEntityBeforeChange(p);
    EditDisplayPort().DrawEntity(p, kDrawErase);
    for (int i = 0; i < Count(p); ++i) p.isln[i] = visible;
    UpdateEntity(p);
    EditDisplayPort().DrawEntity(p, kDrawDraw);
  }
}

// Picks in two stages: first the entity nearest the point, then the nearest vertex or edge of that
// entity by a search over its outline. The two outputs are written on success alone. The message
// is for an entity that was found but has no vertex or edge left in the view.
bool PickPolygonVertexOrEdge(TEntityRecord& polygon, int& index, const TVec3& picked, bool edge) {
  using namespace vertex_editor;
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  SetFilterEditableOnly(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
  FilterAllowType(filter, static_cast<int>(TEntityType::slab3d));
  TEntityRecord r;
  if (!PickNearestEntity(r, picked, filter, true)) return false;
  if (r.type != TEntityType::polygon && r.type != TEntityType::slab3d) return false;
  ShowElementHeights(r);
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  const TMat4 view = ViewStartMatrix(ctx);
  // Distances are measured flat on the screen, so depth is dropped here and from the ends of each
  // edge below.
  const TVec3 at = MakeVec(picked.x, picked.y, 0);
  const int n = Count(r);
  double best = 0;
  int found = 0;
  for (int i = 0; i < n; ++i) {
    double d = 0;
    if (edge) {
      // The modulo closes the outline: with 4 vertices, i = 3 joins index 3 to index 0.
      TVec3 a = r.poly[i], b = r.poly[(i + 1) % n];
      // The distance is taken to the part of the edge that the view shows; an edge wholly outside
      // is passed over.
      if (!ClipSegmentForView(ctx, a, b, false, view)) continue;
      a.z = 0;
      b.z = 0;
      d = DistSqPointSegment(a, b, at);
    } else {
      TVec3 p = r.poly[i];
      if (!TransformPointForView(ctx, p, view, false)) continue;
      d = (double{p.x} - at.x) * (double{p.x} - at.x) + (double{p.y} - at.y) * (double{p.y} - at.y);
    }
    // found is both the 1-based answer and the mark that there is no candidate yet, so best is not
    // read before it is set. On a tie the lower number stays.
    if (found == 0 || d < best) {
      best = d;
      found = i + 1;
    }
  }
  if (found == 0) {
    ShowInfoMessage(kNothingVisible);
    return false;
  }
  polygon = r;
  index = found;
  return true;
}

namespace {
namespace vertex_editor {

// The labels must stay on the key numbers that MenuKey reads; key 4 is free in both.
void ShowMenuKeys() {
  ClearKeyMenu();
  SetMenuNumber(kFunctionMenu);
  SetKeyLabel(1, kInsertLabel, true);
  SetKeyLabel(2, kDeleteLabel, true);
  SetKeyLabel(3, kMoveLabel, true);
  SetKeyLabel(5, kToggleLabel, true);
  SetKeyLabel(6, kAllVisibleLabel, true);
  SetKeyLabel(7, kAllHiddenLabel, true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

void ShowEditKeys(int menu) {
  ClearKeyMenu();
  SetMenuNumber(menu);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

// The menu number shown while a function is at work; the menu step itself uses kFunctionMenu.
int StepMenu(const TVertexEditState& s) {
  switch (s.function) {
    case kInsert: return -207;
    case kDelete: return -208;
    case kMove: return -209;
    case kToggle: return -214;
    case kAllVisible: return -282;
    default: return -283;
  }
}

// Echo strokes and the rubber band are given view coordinates, so a model vertex passes through
// here first.
TVec3 ViewPoint(const TVec3& p) {
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  TVec3 q = p;
  TransformPointForView(ctx, q, ViewStartMatrix(ctx), false);
  return q;
}

// Brings back the image that the echo strokes blanked; a state that holds no polygon or slab draws
// nothing.
void RedrawPolygon(const TVertexEditState& s) {
  if (s.polygon.type == TEntityType::polygon || s.polygon.type == TEntityType::slab3d)
    EditDisplayPort().DrawEntity(s.polygon, kDrawDraw);
}

// The blanked edge from a to b, and the cursor joined to both ends when the switch is on.
void BlankAndBand(const TEntityRecord& p, int from, int to) {
  const TVec3 a = ViewPoint(p.poly[from]), b = ViewPoint(p.poly[to]);
  DrawEchoStroke(0, a, b);
  if (DrawingSettings().RubberBandOn()) {
    SetRubberLineFrom(a);
    SetRubberBandLine(a, b, static_cast<std::int16_t>(p.color), false);
  }
}

// The request is cleared first, so that no kind or key from the last answer is taken for the new
// one.
std::int16_t AskPoint(TVertexEditState& s, std::int16_t display, std::int16_t prompt) {
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  s.point = TPointRequest{};
  RequestGetPoint(display, s.point, result);
  return result;
}

// Sets up keys, prompt and echo for the current step and issues its request. Calling it with the
// step unchanged asks the same question again, which is how refusals and ignored keys are handled.
std::int16_t Ask(TVertexEditState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kMenu:
      ResetCursorEcho();
      ShowMenuKeys();
      return AskPoint(s, kKeepDisplayMode, Msg(5427));
    case kViewDefinition: CallViewDefinition(result); return result;
    case kPickEdge:
      ResetCursorEcho();
      ShowEditKeys(StepMenu(s));
      // A point picked in a perspective could not be laid into the plane under the cursor.
      if (s.function == kInsert) SetDisplayMode(kLastParallelView);
      return AskPoint(s, s.function == kInsert ? kLastParallelView : kKeepDisplayMode,
                      s.function == kInsert ? Msg(5414) : Msg(5626));
    case kNewVertex: {
      ShowEditKeys(StepMenu(s));
      // Switched before the ends are projected, so that the blanked edge and the band lie in the
      // view the point is picked in.
      SetDisplayMode(kLastParallelView);
      const int n = Count(s.polygon);
      // From the 1-based edge to 0-based ends: edge 4 of 4 runs from index 3 to 4 % 4 = 0.
      BlankAndBand(s.polygon, s.edge - 1, s.edge % n);
      return AskPoint(s, kLastParallelView, Msg(5451));
    }
    case kPickVertex:
      ResetCursorEcho();
      ShowEditKeys(StepMenu(s));
      ShowPromptMessage(s.function == kDelete ? Msg(5429) : Msg(5430));
      s.point = TPointRequest{};
      RequestGetPoint(kVertexPickWord, s.point, result);
      return result;
    case kNewPosition: {
      ShowEditKeys(StepMenu(s));
      SetDisplayMode(kLastParallelView);
      const int n = Count(s.polygon);
      const int v = s.vertex - 1;
      // n is added so that the first vertex does not give -1: with n = 4 and v = 0, before is 3
      // and after is 1.
      const int before = (v + n - 1) % n, after = (v + 1) % n;
      DrawEchoStroke(0, ViewPoint(s.polygon.poly[before]), ViewPoint(s.polygon.poly[v]));
      DrawEchoStroke(0, ViewPoint(s.polygon.poly[v]), ViewPoint(s.polygon.poly[after]));
      if (DrawingSettings().RubberBandOn()) {
        const TVec3 a = ViewPoint(s.polygon.poly[before]), b = ViewPoint(s.polygon.poly[after]);
        SetRubberLineFrom(a);
        SetRubberBandLine(a, b, static_cast<std::int16_t>(s.polygon.color), false);
      }
      return AskPoint(s, kLastParallelView, Msg(5454));
    }
    case kGlobal: CallGlobalCommand(s.point.key, s.globalBlock, result); return result;
    case kSelect:
      ResetCursorEcho();
      ClearKeyMenu();
      SetMenuNumber(StepMenu(s));
      SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
      // Started afresh each time, since SetAllEdgeVisibility has narrowed the filter of the round
      // before.
      InitEntityFilter(s.filter);
      s.selection = TSelectionMessageRequest{};
      RequestSelection(s.function == kAllVisible ? Msg(5759) : Msg(5760), &s.filter, &s.selectionPolygon, s.selection,
                       result);
      return result;
    default: ResetCursorEcho(); return kModeLeave;
  }
}

// Sets function and step together. A key without a case, such as 4, changes neither, and the menu
// is asked again.
void MenuKey(TVertexEditState& s, std::int16_t key) {
  switch (key) {
    case 1: s.function = kInsert, s.step = kPickEdge; return;
    case 2: s.function = kDelete, s.step = kPickVertex; return;
    case 3: s.function = kMove, s.step = kPickVertex; return;
    case 5: s.function = kToggle, s.step = kPickEdge; return;
    case 6: s.function = kAllVisible, s.step = kSelect; return;
    case 7: s.function = kAllHidden, s.step = kSelect; return;
    case kViewDefinitionKey: s.saved = kMenu, s.step = kViewDefinition; return;
    case kFrameBackKey: s.step = kLeave; return;
    default: return;
  }
}

// Shift+F9 the view, Shift+F10 the menu, other function keys nothing, other keys global commands.
void EditKey(TVertexEditState& s) {
  const std::int16_t key = s.point.functionKey;
  if (key == kViewDefinitionKey) {
    s.saved = s.step;
    s.step = kViewDefinition;
  } else if (key == kFrameBackKey) {
    s.step = kMenu;
  } else if (key <= 0) {
    // Zero or less means that the key is not a function key. s.point must stay as it is here,
    // because Ask hands its key to the global command.
    s.saved = s.step;
    s.step = kGlobal;
  }
}

// A toggle is done at once and the step stays, so the next edge can be picked straight away; an
// insert goes on to ask for the position.
void EdgePicked(TVertexEditState& s, const TVec3& p) {
  int edge = 0;
  if (!PickPolygonVertexOrEdge(s.polygon, edge, p, true)) return;
  s.edge = static_cast<std::int16_t>(edge);
  if (s.function == kToggle) {
    BeginUndoStep();
    ToggleEdgeVisibility(s.polygon, edge);
    EndUndoStep(kToggleLabel);
    return;
  }
  // Told before a position is asked for; InsertPolygonVertex refuses the same case silently.
  if (s.polygon.npnts > kMaxPolygonVertices - 1) {
    ShowInfoMessage(kFullOutline);
    return;
  }
  if (EdgeOnRefused(s.polygon)) return;
  s.step = kNewVertex;
}

void VertexPicked(TVertexEditState& s, const TVec3& p) {
  int vertex = 0;
  if (!PickPolygonVertexOrEdge(s.polygon, vertex, p, false)) return;
  s.vertex = static_cast<std::int16_t>(vertex);
  if (s.function == kDelete) {
    BeginUndoStep();
    DeletePolygonVertex(s.polygon, vertex);
    EndUndoStep(kDeleteLabel);
    return;
  }
  // Comes after the delete branch, since removing a vertex takes no point that must be laid into
  // the plane.
  if (EdgeOnRefused(s.polygon)) return;
  s.step = kNewPosition;
}

// The new place of a vertex (steps 4 and 6): the change as one undo step, back to the pick on
// success; Shift+F10 gives the polygon its image back and returns to the pick.
void PlacePoint(TVertexEditState& s, const TVec3& p, std::int16_t pick, std::int16_t label,
                bool (*change)(TEntityRecord&, int, const TVec3&), int index) {
  if (s.point.kind == kPointKeyEnded) {
    if (s.point.functionKey == kFrameBackKey) {
      RedrawPolygon(s);
      s.step = pick;
    } else {
      EditKey(s);
    }
    return;
  }
  BeginUndoStep();
  // After a refusal the step stays and another position is asked for. The undo step is closed
  // either way.
  if (change(s.polygon, index, p)) s.step = pick;
  EndUndoStep(label);
}

// The answer belongs to the step that asked for it, so the step must not change between Ask and
// this call. Everything needed from s.point is used before the closing Ask, which clears it.
std::int16_t Step(TVertexEditState& s) {
  const TPointRequest& b = s.point;
  const bool key = b.kind == kPointKeyEnded;
  const TVec3 p = MakeVec(b.point[0], b.point[1], b.point[2]);
  switch (s.step) {
    case kLeave: return kModeLeave;
    case kMenu:
      if (key) MenuKey(s, b.functionKey);
      break;
    case kViewDefinition:
    case kGlobal: s.step = s.saved; break;
    case kPickEdge:
      if (key) {
        EditKey(s);
      } else {
        EdgePicked(s, p);
      }
      break;
    case kNewVertex: PlacePoint(s, p, kPickEdge, kInsertLabel, InsertPolygonVertex, s.edge); break;
    case kPickVertex:
      if (key) {
        EditKey(s);
      } else {
        VertexPicked(s, p);
      }
      break;
    case kNewPosition: PlacePoint(s, p, kPickVertex, kMoveLabel, MovePolygonVertex, s.vertex); break;
    case kSelect:
      // The step stays kSelect after a change, so another selection can follow until the back key
      // is pressed.
      if (s.selection.resultKind == kSelectionMade) {
        BeginUndoStep();
        SetAllEdgeVisibility(s.filter, s.function == kAllVisible);
        EndUndoStep(s.function == kAllVisible ? kAllVisibleLabel : kAllHiddenLabel);
      } else {
        // A selection reports its key in its own block and not in s.point, so EditKey cannot be
        // used here.
        const std::int16_t k = FunctionKeyIndex(s.selection.resultKey);
        if (k == kViewDefinitionKey) {
          s.saved = kSelect;
          s.step = kViewDefinition;
        } else if (k == kFrameBackKey) {
          s.step = kMenu;
        }
      }
      break;
    default: s.step = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TVertexEditState& s) {
  s = TVertexEditState{};
  s.function = kInsert;
  s.step = kMenu;
  return Ask(s);
}

void Cancel(TVertexEditState& s) {
  if (s.step == kNewVertex) RedrawPolygon(s);
  ResetCursorEcho();
  s.step = kLeave;
}

}  // namespace vertex_editor
}  // namespace

void RegisterVertexEditModes() {
  using namespace vertex_editor;
  RegisterMode(kVertexEditMode, DefineMode<TVertexEditState, void>(Enter, Step, Cancel));
  // This mode keeps nothing, so char merely fills the place of the state type.
  RegisterMode(kEmptyMode1051, DefineMode<char, void>([](char&) { return kModeLeave; },
                                                      [](char&) { return kModeLeave; }));
}

}  // namespace kv
