/*
 * Runs an interactive polyline editing mode as a step machine: Enter resets the state, Ask shows
 * the menu and issues the request for the current step, and Step handles the answer and asks again
 * until the step is kLeave. A first pick finds the polyline and its vertex or segment; an
 * operation that needs a second point then sets a rubber band and waits in its own step. An edit
 * such as InsertVertex goes through BeginUndoStep, Begin, the vertex writes, Store and Finish, in
 * that order. The corner steps are a side loop with their own menu, which returns to kChoose.
 */
#include "commands2d/polylines/polyline_edit.h"

#include <cmath>
#include <numbers>
#include <type_traits>
#include <vector>

#include "commands2d/corners/corner_settings.h"
#include "commands2d/holes/polyline_holes.h"
#include "commands2d/polylines/polyline_joins.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/measure.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/path_segments.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/ports/annotation.h"
#include "engine/feedback/highlight.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/construction.h"
#include "geometry/lines.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace polyline_edit {

constexpr std::int16_t kF1 = FunctionKeyCode(1);
constexpr std::int16_t kF2 = FunctionKeyCode(2);
constexpr std::int16_t kF3 = FunctionKeyCode(3);
constexpr std::int16_t kF5 = FunctionKeyCode(5);
constexpr std::int16_t kF6 = FunctionKeyCode(6);
constexpr std::int16_t kF7 = FunctionKeyCode(7);
constexpr std::int16_t kF9 = FunctionKeyCode(9);
constexpr std::int16_t kF10 = FunctionKeyCode(10);
// Shifted keys continue the numbering, so a shifted key has the number of its plain key plus 10:
// kShiftF9 is built from 19.
constexpr std::int16_t kShiftF1 = FunctionKeyCode(11);
constexpr std::int16_t kShiftF2 = FunctionKeyCode(12);
constexpr std::int16_t kShiftF3 = FunctionKeyCode(13);
constexpr std::int16_t kShiftF4 = FunctionKeyCode(14);
constexpr std::int16_t kShiftF6 = FunctionKeyCode(16);
constexpr std::int16_t kShiftF7 = FunctionKeyCode(17);
constexpr std::int16_t kShiftF9 = FunctionKeyCode(19);

constexpr std::int16_t kMenuTitle = Msg(4292);
constexpr std::int16_t kReadyPrompt = Msg(482);
constexpr std::int16_t kNoPolyline = Msg(2974);
constexpr std::int16_t kNoVertex = Msg(2975);
constexpr std::int16_t kNotArc = Msg(2976);
constexpr std::int16_t kAbandoned = Msg(2897);
constexpr std::int16_t kArcRefused = Msg(3064);
constexpr std::int16_t kShiftImpossible = Msg(3078);
constexpr std::int16_t kNoArc = Msg(739);
constexpr std::int16_t kHasHoles = Msg(6173);
constexpr std::int16_t kCutFailed = Msg(5921);
constexpr std::int16_t kNoSegment = Msg(5922);
constexpr std::int16_t kPolylineDeleted = Msg(6539);
constexpr std::int16_t kKeepPiecesLabel = Msg(4444);
constexpr std::int16_t kLiveMeasureLabel = Msg(4649);
constexpr std::int16_t kCloseKeyLabel = Msg(6829);
constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr std::int16_t kAllLayersOn = Msg(542);
constexpr std::int16_t kAllLayersOff = Msg(543);

// Ask and Step both switch on these values. The table below also holds bare numbers such as 3, 9
// and 11 for operations that Picked completes on the first point; those numbers never reach the
// step field.
enum TStep : std::int32_t {
  kLeave = 0,
  kChoose = 1,
  kInsert = 2,
  kMoveVertex = 4,
  kShiftSegment = 5,
  kArc = 6,
  kReshape = 7,
  kShiftVertex = 8,
  kCornerFirst = 20,
  kCornerSecond = 21,
  kRadius = 22,
  kDistance1 = 23,
  kDistance2 = 24,
};

// The operations: key, step, prompt, undo label, success info.
struct TOperation {
  std::int16_t key;
  std::int32_t step;
  std::int16_t prompt;
  // Shown in the key menu. The operations also name their undo step with the same label, except
  // closing, which uses kClosePolylineLabel there.
  std::int16_t menuLabel;
  // The key number the label is shown at, matching the number from which the key code above is
  // built; 11 and up are the shifted keys.
  int menuKey;
};

constexpr TOperation kOperations[] = {
    {kF1, kInsert, Msg(3006), kInsertVertexLabel, 1},
    {kF2, 3, Msg(3007), kDeleteVertexLabel, 2},
    {kF3, kMoveVertex, Msg(3008), kMoveVertexLabel, 3},
    {kF5, kShiftVertex, Msg(3008), kShiftVertexLabel, 5},
    {kF6, kShiftSegment, Msg(3061), kShiftSegmentLabel, 6},
    {kF7, 11, Msg(4659), kCutSegmentLabel, 7},
    {kF9, kArc, Msg(3009), kArcSegmentLabel, 9},
    {kF10, kReshape, Msg(3010), kReshapeArcLabel, 10},
    {kShiftF1, 12, Msg(6830), kCloseKeyLabel, 11},
    {kShiftF2, 9, Msg(3011), kExplodeLabel, 12},
    {kShiftF3, 10, Msg(3012), kJoinLabel, 13},
};

// Returns null for a key that is no operation, such as kShiftF4, which switches an option. Choose
// and Picked both rely on that null to ignore the input.
const TOperation* OperationOf(std::int16_t key) {
  for (const TOperation& o : kOperations)
    if (o.key == key) return &o;
  return nullptr;
}

// The operation chosen last, for the next call of the mode in this run.
std::int16_t& RememberedOperation() {
  // Stays 0 until a first operation is chosen, and Step ignores picked points while the operation
  // is 0. Choose writes through the reference and Enter reads it.
  static std::int16_t operation = 0;
  return operation;
}

// These are the operations for which SetOperationEcho builds a rubber band, so the live measure
// switch has a meaning for them alone.
bool LiveMeasureOperation(std::int16_t op) {
  return op == kF1 || op == kF3 || op == kF5 || op == kF6 || op == kF9 || op == kF10;
}

// Lives from one request to the next: a request returns to the caller and its answer is handled in
// a later call of Step, so whatever the answer needs must be kept here and not in locals.
struct TEditState {
  std::int32_t step;
  // The corner step from which value entry was started, so that LengthReturned can go back to the
  // first or the second pick, whichever was interrupted.
  std::int32_t returnStep;
  // Is 1 while an operation waits for its second point and 0 otherwise. Ask repeats the
  // operation's prompt in kChoose only at 0.
  std::int16_t pickCount;
  // A key code from the operation table, or 0 while none has been chosen.
  std::int16_t operation;
  std::int16_t lastOperation;
  std::uint8_t liveMeasure;
  // Worked out from liveMeasure at each pick: 0 for no measures, 1 for a polyline without holes, 2
  // for one with holes.
  std::int16_t echoMeasure;
  std::uint8_t keepPieces;
  // 1 rounds the corner with a radius, 0 cuts it with two distances.
  std::uint8_t filletMode;
  // A one-time flag: ShowCornerValues clears it when it shows the values, and leaving the corner
  // steps or ending the entry of the second distance sets it again.
  std::uint8_t showValues;
  std::uint8_t hasHoles;
  std::uint8_t succeeded;
  std::int16_t infoMessage;
  // A working copy of the stored record. Its address is what stays dependable between requests, so
  // Begin reads the record again before a change.
  TEntityRecord polyline;
  TPathCursor current;  // the vertex found, its segment the one that leaves it
  TVec3 following, preceding;
  TVec3 pickPoint, secondPoint;
  TPointRequest request;
  TLengthRequest lengthBlock;
  // The length request is given the address of this field and fills it after AskLength has
  // returned, so it can't be a local there.
  float value;
};
// A member that owns memory, such as a vector, fails this check. The operations therefore collect
// their vertices in local vectors.
static_assert(std::is_trivially_destructible_v<TEditState>);

// ---- Geometry of the path ----------------------------------------------------------------------

std::vector<TPathCursor> Vertices(const TEntityRecord& polyline) {
  std::vector<TPathCursor> out;
  WalkPath(RecordStoreOf(polyline), polyline.firstVertex, [&](const TPathCursor& c) {
    out.push_back(c);
    return true;
  });
  return out;
}

// Compares addresses and not points, because two vertices of one path may lie on the same spot.
// Returns -1 when the vertex isn't in the list.
int IndexOf(const std::vector<TPathCursor>& vertices, const TPathCursor& v) {
  for (std::size_t i = 0; i < vertices.size(); ++i)
    if (SameAddress(vertices[i].addr, v.addr)) return static_cast<int>(i);
  return -1;
}

// Whether vertex i starts a segment the polyline counts.
bool HasSegment(const std::vector<TPathCursor>& v, int i, bool closed) {
  const int n = static_cast<int>(v.size());
  return i >= 0 && i < n && (closed || i < n - 1);
}

// The pick aperture in drawing units; an aperture of 0 pixels sets no limit, as for picking.
double Aperture() {
  const std::int16_t pixels = PickAperture();
  // An aperture of 10 pixels at 0.5 units per pixel gives 5 units. The callers square the result,
  // and the square of 1e30 still fits a double.
  return pixels <= 0 ? 1e30 : static_cast<double>(pixels) * GeometryState().WorldPixelSize;
}
// The geometry side supplies the tolerance squared; the root makes it comparable with the plain
// distances from Dist.
double Tolerance() { return std::sqrt(static_cast<double>(PointToleranceSq())); }

// Distance in plan: z plays no part. Widening to double before subtracting keeps digits that a
// float difference of large coordinates would lose.
double Dist(const TVec3& a, const TVec3& b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

void Erase(const TEntityRecord& r) { EditDisplayPort().DrawEntity(r, kDrawErase); }
void Draw(const TEntityRecord& r) { EditDisplayPort().DrawEntity(r, kDrawDraw); }

// A temporary marker at a point the shift cannot use.
void Marker(const TVec3& point) {
  TEntityRecord marker;
  InitEntityRecord(marker, TEntityType::pt);
  marker.mrkpnt = point;
  EditDisplayPort().DrawEntity(marker, kDrawDraw);
}

float SegmentLength(const TPathCursor& s) {
  float length = 0;
  PathSegmentLength(s, length);
  return length;
}

float SegmentArea(const TPathCursor& s) {
  float area = 0;
  PathSegmentArea(s, area);
  return area;
}

// A segment within the point tolerance has no dependable direction, and the shifts need one to
// intersect lines.
bool LongEnough(const TVec3& a, const TVec3& b) { return Dist(a, b) > Tolerance(); }

// The limit grows with the square of the pixel size: 0.1 at a pixel size of 0.1, but 0.001 at
// 0.01. The same two segments can therefore count as parallel at one zoom and not at another.
bool Parallel(const TVec3& a, const TVec3& b, const TVec3& c, const TVec3& d) {
  const float p = GeometryState().WorldPixelSize;
  return LinesParallel(a, b, c, d, 10 * p * p);
}

// ---- Measures ----------------------------------------------------------------------------------


}  // namespace polyline_edit
}  // namespace

// Starts with the squared aperture as the best distance, so a segment has to beat that limit to be
// found at all. The comparison is strict, so of two equally near segments the earlier one wins.
// When nothing is found, the caller's segment stays as it was.
bool FindSegmentAt(const TEntityRecord& polyline, const TVec3& point, TPathCursor& segment) {
  using namespace polyline_edit;
  const std::vector<TPathCursor> v = Vertices(polyline);
  const double a = Aperture();
  double best = a * a;
  bool found = false;
  for (int i = 0; i < static_cast<int>(v.size()); ++i) {
    if (!HasSegment(v, i, polyline.pclos)) continue;
    const double d = PathSegmentDistance(v[i], point);
    if (d < best) {
      best = d;
      segment = v[i];
      found = true;
    }
  }
  return found;
}

// Works on squared plan distances against the squared aperture, and the first of equally near
// vertices wins. When nothing is near enough, the three outputs stay untouched.
bool FindVertexAt(const TEntityRecord& polyline, const TVec3& point, TPathCursor& vertex, TVec3& following,
                  TVec3& preceding) {
  using namespace polyline_edit;
  const std::vector<TPathCursor> v = Vertices(polyline);
  const double a = Aperture();
  double best = a * a;
  int found = -1;
  for (int i = 0; i < static_cast<int>(v.size()); ++i) {
    const double dx = double(v[i].pnt.x) - point.x, dy = double(v[i].pnt.y) - point.y;
    const double d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      found = i;
    }
  }
  if (found < 0) return false;
  vertex = v[found];
  following = v[found].nextPnt;
  // For the first vertex this wraps round to the last one, whether the polyline is open or closed.
  preceding = v[found == 0 ? v.size() - 1 : found - 1].pnt;
  return true;
}

bool PickPolylineAt(const TVec3& point, TEntityRecord& polyline) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  const std::uint8_t hatching = DrawingSettings().Byte(settings_at::kHatchingSwitch);
  // Off for the time of the pick and put back before the result is tested, so that a miss restores
  // the user's setting as well.
  DrawingSettings().SetByte(settings_at::kHatchingSwitch, 0);
  TEntityRecord r;
  const bool found = PickNearestEntity(r, point, filter, false) && r.type == TEntityType::polyline;
  DrawingSettings().SetByte(settings_at::kHatchingSwitch, hatching);
  if (!found) return false;
  polyline = r;
  AddToSelectionSet(kPolylinePickSet, polyline);
  // Read once more after the record joined the selection set, so that the caller works with the
  // stored state.
  ReadEntity(polyline, polyline.addr);
  return true;
}

// Area is taken twice, first without and then with the holes deducted, while the other measures
// are asked for once. The area's sign follows the direction of the path, so the results are made
// positive at the end.
TPolylineMeasures MeasurePolyline(const TEntityRecord& polyline) {
  TPolylineMeasures m;
  m.closed = polyline.pclos;
  m.hasHoles = !IsNilAddress(polyline.firstVoid);
  PolylineArea(polyline, m.grossArea, false);
  PolylineArea(polyline, m.netArea, true);
  PolylineLength(polyline, m.length, true);
  PolylineVolume(polyline, m.volume, true);
  m.grossArea = std::fabs(m.grossArea);
  m.netArea = std::fabs(m.netArea);
  m.length = std::fabs(m.length);
  m.volume = std::fabs(m.volume);
  return m;
}

// Updates the polyline's computed texts, draws it and then writes one input line: length, areas,
// volume and an optional message. Finish relies on the drawing done here to bring back a polyline
// that Begin erased. The record passed in is replaced by the stored one.
void ShowPolylineMeasures(TEntityRecord& polyline, std::int16_t infoMessage) {
  const TPolylineMeasures m = MeasurePolyline(polyline);
  // The texts receive the area with holes deducted. The update may touch the stored record, so it
  // is read again before it is drawn.
  ComputedTextsPort().UpdateComputedTexts(polyline, m.length, m.netArea);
  ReadEntity(polyline, polyline.addr);
  polyline_edit::Draw(polyline);
  TShortString text;
  AppendMessageText(text, kShortStringMax, m.hasHoles ? Msg(6202) : Msg(483));
  AppendText(text, kShortStringMax, " ");
  AppendLength(text, kShortStringMax, m.length);
  // An open polyline gets no area at all; a closed one with holes gets the net area first and then
  // the gross area.
  if (m.closed) {
    if (m.hasHoles) {
      AppendText(text, kShortStringMax, "  ");
      AppendMessageText(text, kShortStringMax, Msg(6203));
      AppendText(text, kShortStringMax, " ");
      AppendArea(text, kShortStringMax, m.netArea);
    }
    AppendText(text, kShortStringMax, "  ");
    AppendMessageText(text, kShortStringMax, Msg(6153));
    AppendText(text, kShortStringMax, " ");
    AppendArea(text, kShortStringMax, m.grossArea);
  }
  AppendText(text, kShortStringMax, "  ");
  AppendMessageText(text, kShortStringMax, m.hasHoles ? Msg(6204) : Msg(6154));
  AppendText(text, kShortStringMax, " ");
  AppendVolume(text, kShortStringMax, m.volume);
  if (infoMessage != 0) {
    AppendText(text, kShortStringMax, "  ");
    AppendMessageText(text, kShortStringMax, infoMessage);
  }
  ShowInputLine(text.View());
}

namespace {
namespace polyline_edit {

// ---- The operations ----------------------------------------------------------------------------

// The polyline journalled and erased before its change, inside the caller's undo step.
bool Begin(TEditState& s) {
  if (!ReadEntity(s.polyline, s.polyline.addr) || s.polyline.type != TEntityType::polyline) return false;
  JournalEntityBeforeChange(s.polyline);
  Erase(s.polyline);
  return true;
}

// Unlinking or inserting a vertex can change the first and last vertex held in the record copy.
// Those changes reach the drawing here, so leaving this out would keep the old path ends in the
// store.
void Store(TEditState& s) {
  UpdateEntity(s.polyline);
  ReadEntity(s.polyline, s.polyline.addr);
}

// Closes the undo step, then reports. Callers also come here when Begin failed, which is why the
// record is read again and the measures are skipped if the polyline no longer exists.
void Finish(TEditState& s, std::int16_t label, std::int16_t info) {
  EndUndoStep(label);
  s.infoMessage = info;
  if (info != 0) ShowInfoMessage(info);
  TEntityRecord fresh;
  if (ReadEntity(fresh, s.polyline.addr) && fresh.type == TEntityType::polyline) {
    s.polyline = fresh;
    ShowPolylineMeasures(s.polyline, info);
  }
}

// The vertex read again by its address (the path may have changed since the pick).
bool Reread(TEditState& s, TPathCursor& vertex) {
  return ReadPathVertexIn(vertex, s.current.addr, s.polyline.firstVertex, RecordStoreOf(s.polyline));
}

// The direction from c to p, moved from the range of atan2 to 0 up to two pi: straight down comes
// out as 3/2 pi instead of -1/2 pi.
double Angle0(const TVec3& p, const TVec3& c) {
  double a = std::atan2(double(p.y) - c.y, double(p.x) - c.x);
  if (a < 0) a += 2 * std::numbers::pi;
  return a;
}

// The bulge of a part of quarter angle t; 0 for a part that makes no arc.
float PartBulge(double t, bool negative) {
  if (std::cos(t) == 0 || std::fabs(t) <= 0.00001) return 0;
  const float b = static_cast<float>(std::fabs(std::tan(t)));
  return negative ? -b : b;
}

// The two bulges of a segment divided at p: the first part's and the new vertex's.
void SplitBulges(const TPathCursor& segment, const TVec3& p, float& first, float& second) {
  first = second = 0;
  TArcOfBulge arc;
  if (!IsArcSegment(segment) || !ArcFromBulge(segment.pnt, segment.nextPnt, segment.bulge, arc)) return;
  const double twoPi = 2 * std::numbers::pi;
  double ts = Angle0(segment.pnt, arc.centre), te = Angle0(segment.nextPnt, arc.centre), tp = Angle0(p, arc.centre);
  if (segment.bulge > 0) {
    // Angles run upwards on a counter-clockwise arc, so the end and the point are lifted by a full
    // turn where needed to come after the start.
    if (te < ts) te += twoPi;
    if (tp < ts) tp += twoPi;
    // Half of the circle that the arc leaves free. For an arc from 0 to pi it is pi/2, so a point
    // at 7/4 pi lies beyond 3/2 pi and is counted as -1/4 pi, next to the start.
    const double gap = (twoPi - (te - ts)) / 2;
    // A direction in the arc's gap goes to the nearer end.
    if (te + gap < tp) tp -= twoPi;
    first = PartBulge((tp - ts) / 4, false);
    second = PartBulge((te - tp) / 4, false);
  } else {
    // The mirror case: angles fall along a clockwise arc, so the end and the point are brought
    // below the start.
    if (te > ts) te -= twoPi;
    if (tp > ts) tp -= twoPi;
    const double gap = (twoPi - (ts - te)) / 2;
    if (tp < te - gap) tp += twoPi;
    first = PartBulge((ts - tp) / 4, true);
    second = PartBulge((tp - te) / 4, true);
  }
}

// Divides the picked segment at p. A bulge belongs to the vertex its segment leaves, so the new
// vertex takes the second part's bulge and the old start vertex takes the first part's.
void InsertVertex(TEditState& s, const TVec3& p) {
  TPathCursor segment;
  if (!Reread(s, segment)) return;
  BeginUndoStep();
  if (!Begin(s)) {
    EndUndoStep(kInsertVertexLabel);
    return;
  }
  // Worked out from the segment as read before the insertion, while its next point is still the
  // old end.
  float first = 0, second = 0;
  SplitBulges(segment, p, first, second);
  const bool arc = IsArcSegment(segment);
  TPathCursor added = segment;
  // The point supplies x and y; the height comes from the segment's start vertex.
  added.pnt = MakeVec(p.x, p.y, segment.pnt.z);
  added.bulge = second;
  added.kind = arc && second != 0 ? kSegmentArc : kSegmentStraight;
  if (InsertPathVertexIn(added, segment.addr, s.polyline.firstVertex, s.polyline.lastVertex,
                         RecordStoreOf(s.polyline))) {
    TPathCursor head;
    // The insertion changed this vertex's link to its successor. Writing the earlier copy would
    // put the old link back and lose the new vertex.
    Reread(s, head);
    head.bulge = first;
    head.kind = arc && first != 0 ? kSegmentArc : kSegmentStraight;
    WritePathVertex(head);
  }
  Store(s);
  Finish(s, kInsertVertexLabel, Msg(3017));
}

// Called straight from the pick, with no request in between, so the vertex found there is used
// without reading it again. A path of two vertices would be left with a single point, so the whole
// polyline is deleted instead.
void DeleteVertex(TEditState& s) {
  BeginUndoStep();
  if (CountPathVerticesIn(s.polyline.firstVertex, RecordStoreOf(s.polyline)) > 2) {
    if (Begin(s)) {
      UnlinkPathVertex(s.current, s.polyline.firstVertex, s.polyline.lastVertex);
      Store(s);
    }
    Finish(s, kDeleteVertexLabel, Msg(3018));
    return;
  }
  // The deletion is journalled while the record still exists; after DeleteEntity there would be
  // nothing to record.
  JournalEntityDeletion(s.polyline);
  Erase(s.polyline);
  DeleteEntity(s.polyline);
  EndUndoStep(kDeleteVertexLabel);
  ShowInfoMessage(kPolylineDeleted);
}

// Writes the new place of the vertex, unless an end of an open polyline is dropped on its other
// end. Then the moved vertex is removed and the polyline closed: with 4 vertices, moving vertex 3
// onto vertex 0 leaves vertices 0 to 2, with the last segment running from 2 back to 0.
void MoveVertex(TEditState& s, const TVec3& p) {
  TPathCursor vertex;
  if (!Reread(s, vertex)) return;
  BeginUndoStep();
  if (Begin(s)) {
    const std::vector<TPathCursor> v = Vertices(s.polyline);
    const int i = IndexOf(v, vertex), n = static_cast<int>(v.size());
    const double tol = Tolerance();
    // Two coinciding vertices would leave a segment of no length at the joint, hence the test
    // against the point tolerance.
    const bool closesAtFirst = !s.polyline.pclos && i == n - 1 && n > 1 && Dist(p, v.front().pnt) <= tol;
    const bool closesAtLast = !s.polyline.pclos && i == 0 && n > 1 && Dist(p, v.back().pnt) <= tol;
    if (closesAtFirst || closesAtLast) {
      // The moved vertex would lie on the other end: the polyline closes there instead.
      s.polyline.pclos = true;
      UnlinkPathVertex(vertex, s.polyline.firstVertex, s.polyline.lastVertex);
    } else {
      vertex.pnt = MakeVec(p.x, p.y, vertex.pnt.z);
      WritePathVertex(vertex);
    }
    Store(s);
  }
  Finish(s, kMoveVertexLabel, Msg(3019));
}

// The vertices around the picked one: V0, V1 before it, V3, V4 after it (indexes, -1 none).
struct TAround {
  int v0 = -1, v1 = -1, v2 = -1, v3 = -1, v4 = -1;
};

// Wraps at the ends of a closed path and gives -1 at those of an open one. For vertex 0 of a
// closed path with 5 vertices, v1 is 4, v0 is 3, v3 is 1 and v4 is 2; on an open path v1 and v0
// are both -1.
TAround Around(const std::vector<TPathCursor>& v, int i, bool closed) {
  const int n = static_cast<int>(v.size());
  const auto step = [&](int k, int d) {
    // A missing neighbour passes its -1 on, so the second step never starts from an invalid index.
    if (k < 0) return -1;
    int j = k + d;
    if (j < 0 || j >= n) {
      if (!closed) return -1;
      j = (j + n) % n;
    }
    return j;
  };
  TAround a;
  a.v2 = i;
  a.v1 = step(i, -1);
  a.v0 = step(a.v1, -1);
  a.v3 = step(i, 1);
  a.v4 = step(a.v3, 1);
  return a;
}

// Whether the vertex can move with its two segments; failing points get markers.
bool VertexShiftPossible(const std::vector<TPathCursor>& v, const TAround& a) {
  if (v.size() <= 2 || a.v0 < 0 || a.v1 < 0 || a.v3 < 0 || a.v4 < 0) return false;
  bool ok = true;
  // Doesn't stop at the first short segment, so the user sees markers on each of them.
  const auto segmentOk = [&](int p, int q) {
    if (!LongEnough(v[p].pnt, v[q].pnt)) {
      Marker(v[p].pnt);
      Marker(v[q].pnt);
      ok = false;
    }
  };
  segmentOk(a.v0, a.v1);
  segmentOk(a.v1, a.v2);
  segmentOk(a.v2, a.v3);
  segmentOk(a.v3, a.v4);
  // The new corner is where the moved segment crosses the line of its outer neighbour; parallel
  // lines have no such crossing.
  if (ok && Parallel(v[a.v0].pnt, v[a.v1].pnt, v[a.v1].pnt, v[a.v2].pnt)) {
    Marker(v[a.v1].pnt);
    ok = false;
  }
  if (ok && Parallel(v[a.v2].pnt, v[a.v3].pnt, v[a.v3].pnt, v[a.v4].pnt)) {
    Marker(v[a.v3].pnt);
    ok = false;
  }
  return ok;
}

// Both new points worked out before anything changes: a shift that cannot be made changes nothing.
void ShiftVertex(TEditState& s, const TVec3& p) {
  TPathCursor vertex;
  if (!Reread(s, vertex)) return;
  ReadEntity(s.polyline, s.polyline.addr);
  std::vector<TPathCursor> v = Vertices(s.polyline);
  const TAround a = Around(v, IndexOf(v, vertex), s.polyline.pclos);
  s.succeeded = 0;
  if (a.v2 < 0 || !VertexShiftPossible(v, a)) {
    ShowInfoMessage(kShiftImpossible);
    return;
  }
  // The shift is taken in plan, with both heights set to 0, so no vertex changes its height.
  const TVec3 d = SubVec(MakeVec(p.x, p.y, 0), MakeVec(v[a.v2].pnt.x, v[a.v2].pnt.y, 0));
  TVec3 newV1{}, newV3{};
  if (!IntersectLineLine(AddVec(v[a.v1].pnt, d), AddVec(v[a.v2].pnt, d), v[a.v0].pnt, v[a.v1].pnt, newV1) ||
      !IntersectLineLine(AddVec(v[a.v2].pnt, d), AddVec(v[a.v3].pnt, d), v[a.v3].pnt, v[a.v4].pnt, newV3)) {
    ShowInfoMessage(kShiftImpossible);
    return;
  }
  BeginUndoStep();
  if (Begin(s)) {
    // Begin has read the polyline again, so the cursors that are about to be written are fetched
    // from that state.
    v = Vertices(s.polyline);
    const auto place = [&](int k, const TVec3& q) {
      v[k].pnt = MakeVec(q.x, q.y, v[k].pnt.z);
      WritePathVertex(v[k]);
    };
    place(a.v1, newV1);
    place(a.v3, newV3);
    place(a.v2, p);
    Store(s);
    s.succeeded = 1;
  }
  Finish(s, kShiftVertexLabel, Msg(3065));
}

// The segment and its neighbours as indexes: the previous vertex, the segment's two, the next.
bool SegmentShiftPossible(const std::vector<TPathCursor>& v, int i, bool closed, int& before, int& end, int& after) {
  const TAround a = Around(v, i, closed);
  before = a.v1;
  end = a.v3;
  after = a.v4;
  if (v.size() <= 2 || before < 0 || end < 0 || after < 0) return false;
  bool ok = true;
  const auto segmentOk = [&](int p, int q) {
    if (!LongEnough(v[p].pnt, v[q].pnt)) {
      Marker(v[p].pnt);
      Marker(v[q].pnt);
      ok = false;
    }
  };
  segmentOk(before, i);
  segmentOk(i, end);
  segmentOk(end, after);
  if (ok && Parallel(v[before].pnt, v[i].pnt, v[i].pnt, v[end].pnt)) {
    Marker(v[i].pnt);
    ok = false;
  }
  if (ok && Parallel(v[i].pnt, v[end].pnt, v[end].pnt, v[after].pnt)) {
    Marker(v[end].pnt);
    ok = false;
  }
  return ok;
}

// Lays a line through p with the segment's direction and cuts it with the lines of both
// neighbours. For (0,0), (0,10), (10,10), (10,0) with the middle segment moved to p (4,15), the
// new ends are (0,15) and (10,15); where p lies along that line makes no difference.
void ShiftSegment(TEditState& s, const TVec3& p) {
  TPathCursor segment;
  if (!Reread(s, segment)) return;
  ReadEntity(s.polyline, s.polyline.addr);
  std::vector<TPathCursor> v = Vertices(s.polyline);
  const int i = IndexOf(v, segment);
  int before = -1, end = -1, after = -1;
  s.succeeded = 0;
  if (i < 0 || !SegmentShiftPossible(v, i, s.polyline.pclos, before, end, after)) {
    ShowInfoMessage(kShiftImpossible);
    return;
  }
  const TVec3 direction = SubVec(v[end].pnt, v[i].pnt);
  const TVec3 through = MakeVec(p.x, p.y, 0);
  TVec3 newStart{}, newEnd{};
  // Both crossings must exist before the undo step is opened, so a refused shift leaves the
  // drawing as it was.
  if (!IntersectLineLine(through, AddVec(through, direction), v[before].pnt, v[i].pnt, newStart) ||
      !IntersectLineLine(through, AddVec(through, direction), v[end].pnt, v[after].pnt, newEnd)) {
    ShowInfoMessage(kShiftImpossible);
    return;
  }
  BeginUndoStep();
  if (Begin(s)) {
    v = Vertices(s.polyline);
    v[i].pnt = MakeVec(newStart.x, newStart.y, v[i].pnt.z);
    WritePathVertex(v[i]);
    v[end].pnt = MakeVec(newEnd.x, newEnd.y, v[end].pnt.z);
    WritePathVertex(v[end]);
    Store(s);
    s.succeeded = 1;
  }
  Finish(s, kShiftSegmentLabel, Msg(3065));
}

// The arc of the segment through the point; false when the three points give no circle.
bool ArcBulgeThrough(const TPathCursor& segment, const TVec3& p, float& bulge) {
  TVec3 centre{};
  float radius = 0;
  if (!CircleThrough3Points(segment.pnt, p, segment.nextPnt, centre, radius)) return false;
  const double twoPi = 2 * std::numbers::pi;
  const double ts = Angle0(segment.pnt, centre), te = Angle0(segment.nextPnt, centre), tp = Angle0(p, centre);
  double span = te - ts;
  if (span < 0) span += twoPi;
  double toP = tp - ts;
  if (toP < 0) toP += twoPi;
  // Counter-clockwise when the point lies on the way round from start to end, else clockwise.
  const bool ccw = toP < span;
  TVec3 p0{}, p1{};
  if (ccw) {
    BulgeFromArc(centre, true, static_cast<float>(ts), static_cast<float>(te), radius, p0, p1, bulge);
  } else {
    // A clockwise arc is described as the counter-clockwise one from end to start, and its bulge
    // is then negated.
    BulgeFromArc(centre, true, static_cast<float>(te), static_cast<float>(ts), radius, p0, p1, bulge);
    bulge = -bulge;
  }
  return IsArcBulge(bulge);
}

// Serves both the making and the reshaping of an arc, which differ only in label and message. The
// bulge is worked out first, so three points in line end the call before anything is journalled.
void ArcThrough(TEditState& s, const TVec3& p, std::int16_t label, std::int16_t info) {
  TPathCursor segment;
  if (!Reread(s, segment)) return;
  float bulge = 0;
  if (!ArcBulgeThrough(segment, p, bulge)) {
    ShowInfoMessage(kNoArc);
    return;
  }
  BeginUndoStep();
  if (Begin(s)) {
    Reread(s, segment);
    segment.bulge = bulge;
    // Kind and bulge describe the same thing and must be changed together, here as in MakeStraight
    // and InsertVertex.
    segment.kind = kSegmentArc;
    WritePathVertex(segment);
    Store(s);
  }
  Finish(s, label, info);
}

// Reached when the arc operation picks a segment that is an arc already, so the same key turns
// arcs back into straight segments.
void MakeStraight(TEditState& s) {
  BeginUndoStep();
  if (Begin(s)) {
    TPathCursor segment;
    Reread(s, segment);
    segment.bulge = 0;
    segment.kind = kSegmentStraight;
    WritePathVertex(segment);
    Store(s);
  }
  Finish(s, kArcSegmentLabel, Msg(3020));
}

// Adds no vertex: setting the flag is enough to make the last vertex's segment back to the first
// one count.
void ClosePolyline(TEditState& s) {
  if (s.polyline.pclos) {
    ShowInfoMessage(Msg(6832));
    return;
  }
  BeginUndoStep();
  if (Begin(s)) {
    s.polyline.pclos = true;
    Store(s);
  }
  Finish(s, kClosePolylineLabel, Msg(6831));
}

// Doesn't go through Finish, so no measures follow. The undo step is closed on failure too, but
// then no message appears.
void Explode(TEditState& s) {
  BeginUndoStep();
  const bool done = ExplodePolyline(s.polyline, true, 0);
  EndUndoStep(kExplodeLabel);
  if (done) ShowInfoMessage(Msg(3023));
}

// The computed-text slots 1 to 3 of the polyline; a cut leaves them meaningless.
void DeleteTextSlots(TEntityRecord& polyline) {
  for (int n = 1; n <= 3; ++n) {
    TShortString name;
    AssignMessageText(name, kAttributeNameMax, Msg(4681));
    AppendText(name, kAttributeNameMax, std::to_string(n));
    TAttributeRecord slot;
    if (FindAttributeIn(RecordStoreOf(polyline), polyline.attrHead, name.View(), slot)) {
      DeleteAttribute(slot, polyline.attrHead, polyline.attrTail);
    }
  }
  UpdateEntity(polyline);
  ReadEntity(polyline, polyline.addr);
}

TEntityStyle StyleOf(const TEntityRecord& r) {
  TEntityStyle style;
  SaveEntityStyle(style, r);
  return style;
}

// A new polyline of the old one's heights, kind and style on its layer with copies of the vertices
// from..to (indexes, wrapping round), the last one straight; false, nothing left, when refused.
bool NewPolylineOf(const TEntityRecord& old, const std::vector<TPathCursor>& v, int from, int count,
                   bool withAttributes, TEntityRecord& made) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polyline);
  r.base = old.base;
  r.hite = old.hite;
  r.Typ = old.Typ;
  r.pclos = false;
  const int n = static_cast<int>(v.size());
  for (int k = 0; k < count; ++k) {
    TPathCursor c = v[(from + k) % n];
    // The last vertex ends an open path, so the bulge it carried for its old outgoing segment must
    // not be kept.
    if (k == count - 1) {
      c.kind = kSegmentStraight;
      c.bulge = 0;
    }
    if (!AppendPathVertex(c, r.firstVertex, r.lastVertex)) {
      // No entity owns the copied vertices yet, so they have to be freed here; the same holds for
      // the attributes when AddEntity refuses.
      FreePathChain(DrawingStore(), r.firstVertex, r.lastVertex);
      return false;
    }
  }
  if (withAttributes && !IsNilAddress(old.attrHead)) CopyAttributeChain(old.attrHead, r.attrHead, r.attrTail);
  if (!AddEntity(r, StyleOf(old), old.layer)) {
    FreePathChain(DrawingStore(), r.firstVertex, r.lastVertex);
    FreeAttributeChain(DrawingStore(), r.attrHead, r.attrTail);
    return false;
  }
  // The number is settled after the record was added, so the record is written a second time to
  // store it.
  EnsureEntityNumber(r);
  UpdateEntity(r);
  made = r;
  return true;
}

// Removes one segment. A closed polyline becomes an open one that starts behind the gap. An open
// one loses an end vertex if the segment is its first or last, disappears if it was the only
// segment, and otherwise falls into two polylines.
void CutAtSegment(TEditState& s) {
  if (!IsNilAddress(s.polyline.firstVoid)) {
    ShowInfoMessage(kHasHoles);
    return;
  }
  TPathCursor segment;
  std::int16_t index = 0;
  float distance = 0;
  // The segment is searched for again from the pick point; the distance returned isn't compared
  // with the aperture.
  if (!NearestPolylineSegment(s.polyline, s.pickPoint, segment, index, distance)) {
    ShowInfoMessage(kCutFailed);
    return;
  }
  SetGaugeHighlight(true);
  BeginUndoStep();
  JournalEntityBeforeChange(s.polyline);
  Erase(s.polyline);
  // Comes after the journalling, so it belongs to the undo step, and before the attributes are
  // copied below, so the second piece doesn't receive these slots.
  DeleteTextSlots(s.polyline);
  std::vector<TPathCursor> v = Vertices(s.polyline);
  const int n = static_cast<int>(v.size());
  const int i = IndexOf(v, segment);
  bool done = i >= 0;
  bool deleted = false;
  if (done && s.polyline.pclos) {
    // The segment to remove is the closing one, so the vertices are already in the right order and
    // clearing the flag is enough.
    if (segment.last || i == n - 1) {
      s.polyline.pclos = false;
      Store(s);
    } else {
      TEntityRecord made;
      // The path has to start behind the gap, so it is rebuilt with its vertices rotated: cutting
      // segment 1 of 5 vertices gives 2, 3, 4, 0, 1. The old polyline is deleted only after the
      // new one has been stored.
      done = NewPolylineOf(s.polyline, v, i + 1, n, false, made);
      if (done) {
        ReadEntity(s.polyline, s.polyline.addr);
        JournalEntityDeletion(s.polyline);
        DeleteEntity(s.polyline);
        // From here on the state refers to the new polyline, so the drawing and the measures at
        // the end apply to it.
        s.polyline = made;
        JournalEntityCreated(s.polyline);
        ReadEntity(s.polyline, s.polyline.addr);
      } else {
        ReportEntityNotStored();
      }
    }
  } else if (done) {
    if (i == 0 && n <= 2) {
      JournalEntityDeletion(s.polyline);
      DeleteEntity(s.polyline);
      deleted = true;
    } else if (i == 0) {
      UnlinkPathVertex(v[0], s.polyline.firstVertex, s.polyline.lastVertex);
      Store(s);
    } else if (i == n - 2) {
      UnlinkPathVertex(v[n - 1], s.polyline.firstVertex, s.polyline.lastVertex);
      Store(s);
    } else {
      TEntityRecord made;
      // The part behind the gap becomes a new polyline. With 6 vertices and segment 2 cut, it
      // takes the 3 vertices 3, 4 and 5, and the old polyline keeps 0 to 2.
      done = NewPolylineOf(s.polyline, v, i + 1, n - i - 1, true, made);
      if (done) {
        JournalEntityCreated(made);
        Draw(made);
        // Read again: the copy joined the layer's chain after it.
        ReadEntity(s.polyline, s.polyline.addr);
        // Each vertex read again: the one unlinked before it changed its neighbour's links.
        for (int k = n - 1; k > i; --k) {
          TPathCursor fresh;
          if (ReadPathVertexIn(fresh, v[k].addr, s.polyline.firstVertex, RecordStoreOf(s.polyline))) {
            UnlinkPathVertex(fresh, s.polyline.firstVertex, s.polyline.lastVertex);
          }
        }
        Store(s);
      } else {
        ReportEntityNotStored();
      }
    }
  }
  // Also draws the old polyline again when the new one was refused, since it was erased at the
  // start.
  if (!deleted) Draw(s.polyline);
  SetGaugeHighlight(false);
  if (!done || deleted) {
    EndUndoStep(kCutSegmentLabel);
    ShowInfoMessage(done ? Msg(4658) : kCutFailed);
    return;
  }
  Finish(s, kCutSegmentLabel, Msg(4658));
}

// ---- Live measures -----------------------------------------------------------------------------

// The echo values: the measures of the polyline less the terms of the segments the operation
// replaces, which the rubber band adds back as they are at the cursor.
TEchoValues EchoValuesWithout(const TEditState& s, const std::vector<const TPathCursor*>& replaced) {
  TEchoValues values;
  values.displayMode = s.echoMeasure;
  // The area is meant for closed polylines only, as in ShowPolylineMeasures.
  values.area = s.polyline.pclos;
  if (s.echoMeasure == 0) return values;
  float length = 0, area = 0;
  PolylineLength(s.polyline, length, true);
  PolylineArea(s.polyline, area, true);
  double l = length, a = std::fabs(area);
  const double sign = area < 0 ? -1 : 1;
  for (const TPathCursor* c : replaced) {
    l -= SegmentLength(*c);
    a -= sign * SegmentArea(*c);
  }
  values.lengthOffset = static_cast<float>(l);
  values.areaOffset = static_cast<float>(a);
  return values;
}

// The rubber band of the operation for the element found; false when the operation cannot use it
// (the user told).
bool SetOperationEcho(TEditState& s) {
  const std::vector<TPathCursor> v = Vertices(s.polyline);
  const int i = IndexOf(v, s.current);
  if (i < 0) return false;
  const bool closed = s.polyline.pclos;
  const int n = static_cast<int>(v.size());
  switch (s.operation) {
    case kF1:
      SetEchoVertexSplit(v[i], EchoValuesWithout(s, {&v[i]}));
      return true;
    case kF3: {
      // On an open polyline the first vertex has no incoming segment and the last has no outgoing
      // one, so the band follows the cursor with two segments or with just one.
      const int prev = i > 0 ? i - 1 : (closed ? n - 1 : -1);
      const bool own = HasSegment(v, i, closed);
      std::vector<const TPathCursor*> replaced;
      if (own) replaced.push_back(&v[i]);
      if (prev >= 0) replaced.push_back(&v[prev]);
      const TEchoValues values = EchoValuesWithout(s, replaced);
      if (own && prev >= 0) {
        SetEchoVertexSegments(v[prev], v[i], true, true, values);
      } else if (own) {
        SetEchoVertexSegments(v[i], v[i], true, false, values);
      } else if (prev >= 0) {
        SetEchoVertexSegments(v[prev], v[prev], false, true, values);
      }
      return true;
    }
    case kF5: {
      const TAround a = Around(v, i, closed);
      if (!VertexShiftPossible(v, a)) {
        ShowInfoMessage(kShiftImpossible);
        return false;
      }
      // Four segments are replaced, not two: the outer neighbours also change length, because v1
      // and v3 slide along their lines.
      SetEchoVertexMove(v[a.v0], v[a.v1], v[a.v2], v[a.v3],
                        EchoValuesWithout(s, {&v[a.v0], &v[a.v1], &v[a.v2], &v[a.v3]}));
      return true;
    }
    case kF6: {
      if (IsArcSegment(v[i])) {
        ShowInfoMessage(kArcRefused);
        return false;
      }
      int before = -1, end = -1, after = -1;
      if (!SegmentShiftPossible(v, i, closed, before, end, after)) {
        ShowInfoMessage(kShiftImpossible);
        return false;
      }
      // The neighbours on both sides stretch or shrink with the segment, so three segments are
      // taken out.
      SetEchoSegmentMove(v[before], v[i], v[end], EchoValuesWithout(s, {&v[before], &v[i], &v[end]}));
      return true;
    }
    case kF9:
    case kF10: {
      const TEchoValues values = EchoValuesWithout(s, {&v[i]});
      SetEchoArcThroughValues(v[i].pnt, v[i].pnt, v[i].nextPnt, false, values.displayMode, values.lengthOffset,
                              values.areaOffset);
      return true;
    }
    default: return true;
  }
}

void EchoOff() { ResetCursorEcho(); }

// ---- Steps -------------------------------------------------------------------------------------

std::int16_t AskPoint(TEditState& s, std::int16_t prompt) {
  if (prompt != 0) ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  s.request = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.request, result);
  return result;
}

std::int16_t AskLength(TEditState& s, float initial, std::int16_t prompt) {
  s.value = initial;
  std::int16_t result = kModeLeave;
  s.lengthBlock = TLengthRequest{};
  RequestGetLength(&s.value, prompt, 0, s.lengthBlock, result);
  return result;
}

void ShowMenu(TEditState& s) {
  ClearKeyMenu();
  ShowMenuTitle(kMenuTitle);
  for (const TOperation& o : kOperations) {
    const bool on = s.operation == o.key || (o.key == kShiftF3 && s.operation == kShiftF4);
    SetToggleKeyLabel(o.menuKey, o.menuLabel, on, true);
  }
  // The two option switches are shown only for operations they affect, although Choose accepts
  // their keys at any time.
  if (s.operation == kShiftF3 || s.operation == kShiftF4) SetToggleKeyLabel(14, kKeepPiecesLabel, s.keepPieces, true);
  if (LiveMeasureOperation(s.operation)) SetToggleKeyLabel(19, kLiveMeasureLabel, s.liveMeasure, true);
  // 16 and 17 are the numbers of kShiftF6 and kShiftF7. They lead to the corner steps and are no
  // operations, so they have no on state.
  SetKeyLabel(16, kCornerFilletLabel, true);
  SetKeyLabel(17, kCornerChamferLabel, true);
  ShowExitKey();
}

void ShowCornerValues(TEditState& s) {
  // The corner steps ask again after each pick; the flag keeps those repeats from overwriting the
  // input line.
  if (!s.showValues) return;
  s.showValues = 0;
  TShortString text;
  if (s.filletMode) {
    AssignMessageText(text, kShortStringMax, Msg(448));
    AppendLength(text, kShortStringMax, FilletRadius());
    AppendText(text, kShortStringMax, ".");
  } else {
    AssignMessageText(text, kShortStringMax, Msg(952));
    AppendLength(text, kShortStringMax, ChamferDistance1());
    AppendMessageText(text, kShortStringMax, Msg(953));
    AppendLength(text, kShortStringMax, ChamferDistance2());
  }
  ShowInputLine(text.View());
}

void ShowCornerMenu(TEditState& s) {
  ClearKeyMenu();
  SetKeyLabel(1, s.filletMode ? Msg(3287) : Msg(3649), true);
  SetToggleKeyLabel(6, kAllLayersLabel, CommandsOnAllLayers(), true);
  ShowExitKey();
}

// Runs after each Step and turns the current step into the next request. Its result is what the
// mode hands back, and a step without a request of its own ends the mode.
std::int16_t Ask(TEditState& s) {
  switch (s.step) {
    case kChoose: {
      EchoOff();
      ShowMenu(s);
      const TOperation* o = OperationOf(s.operation);
      return AskPoint(s, s.pickCount == 0 && o != nullptr ? o->prompt : std::int16_t{0});
    }
    case kInsert:
    case kMoveVertex:
    case kShiftSegment:
    case kArc:
    case kReshape:
    // No prompt is given here, so the one shown before the first pick stays.
    case kShiftVertex: return AskPoint(s, 0);
    case kCornerFirst:
    case kCornerSecond:
      EchoOff();
      ShowCornerMenu(s);
      ShowCornerValues(s);
      return AskPoint(s, s.step == kCornerSecond ? Msg(4867) : s.filletMode ? Msg(4866) : Msg(4871));
    case kRadius:
      SetMenuNumber(40);
      return AskLength(s, FilletRadius(), Msg(446));
    case kDistance1: return AskLength(s, ChamferDistance1(), Msg(933));
    case kDistance2: return AskLength(s, ChamferDistance2(), Msg(934));
    default:
      EchoOff();
      // Empties the set that PickPolylineAt fills, so no polyline stays selected after the mode
      // has ended.
      ClearSelectionSet(kPolylinePickSet);
      ShowPromptMessage(kReadyPrompt);
      return kModeLeave;
  }
}

// The switches come first and return without touching the operation, and Ask then draws the menu
// with their new state. A key that is neither a switch, a way out nor an operation is ignored.
void Choose(TEditState& s, std::int16_t key) {
  if (key == kShiftF4) {
    s.keepPieces = s.keepPieces ? 0 : 1;
    return;
  }
  if (key == kShiftF9) {
    s.liveMeasure = s.liveMeasure ? 0 : 1;
    return;
  }
  if (key == kShiftF6 || key == kShiftF7) {
    s.filletMode = key == kShiftF6 ? 1 : 0;
    s.step = kCornerFirst;
    return;
  }
  if (key == kBackKey) {
    s.step = kLeave;
    return;
  }
  const TOperation* o = OperationOf(key);
  if (o == nullptr) return;
  s.operation = key;
  RememberedOperation() = key;
  ShowPromptMessage(o->prompt);
  s.lastOperation = s.operation;
  s.pickCount = 0;
}

// The element of the operation found at the pick: the operations without a second point are done
// at once, the others wait for it in their step.
void Picked(TEditState& s, const TVec3& p) {
  const TOperation* o = OperationOf(s.operation);
  if (o == nullptr) return;
  // Joining starts from a piece found by PiecePickEntity, which need not be a polyline, so it is
  // handled before the search for one.
  if (s.operation == kShiftF3) {
    s.pickCount = 0;
    TEntityRecord piece;
    if (!PiecePickEntity(p, piece)) return;
    TJoinOptions options;
    options.keepPieces = s.keepPieces != 0;
    BeginUndoStep();
    TEntityRecord made;
    const bool joined = JoinPieces(piece, p, options, made);
    EndUndoStep(kJoinLabel);
    if (joined) {
      ShowInfoMessage(Msg(3024));
      ShowPolylineMeasures(made, Msg(3024));
    }
    return;
  }
  s.pickCount += 1;
  s.pickPoint = p;
  if (!PickPolylineAt(p, s.polyline)) {
    s.pickCount = 0;
    ShowInfoMessage(kNoPolyline);
    return;
  }
  s.infoMessage = kReadyPrompt;
  // The measures appear on the first pick, even if the operation then finds no vertex or segment
  // it can use.
  ShowPolylineMeasures(s.polyline, s.infoMessage);
  s.hasHoles = IsNilAddress(s.polyline.firstVoid) ? 0 : 1;
  s.echoMeasure = s.liveMeasure ? (s.hasHoles ? 2 : 1) : 0;
  s.pickCount = 0;
  TVec3 following{}, preceding{};
  switch (s.operation) {
    case kF2:
      if (!FindVertexAt(s.polyline, p, s.current, following, preceding)) {
        ShowInfoMessage(kNoVertex);
        return;
      }
      DeleteVertex(s);
      return;
    case kF7: CutAtSegment(s); return;
    case kShiftF1: ClosePolyline(s); return;
    case kShiftF2: Explode(s); return;
    case kF3:
    case kF5:
      if (!FindVertexAt(s.polyline, p, s.current, s.following, s.preceding)) {
        ShowInfoMessage(kNoVertex);
        return;
      }
      break;
    // Inserting, shifting a segment and both arc operations work on the segment nearest to the
    // pick.
    default:
      if (!FindSegmentAt(s.polyline, p, s.current)) {
        ShowInfoMessage(kNoSegment);
        return;
      }
      if (s.operation == kF9 && IsArcSegment(s.current)) {
        MakeStraight(s);
        return;
      }
      if (s.operation == kF10 && !IsArcSegment(s.current)) {
        ShowInfoMessage(kNotArc);
        return;
      }
      break;
  }
  if (!SetOperationEcho(s)) return;
  // The state moves on only at this point. The returns above leave the step at kChoose, so the
  // user is asked for a first point again.
  s.pickCount = 1;
  s.step = o->step;
}

// The band is taken off before the polyline is changed and redrawn. Whether the operation worked
// or was refused, the mode goes back to waiting for a first pick with the same operation.
void SecondPoint(TEditState& s, const TVec3& p) {
  EchoOff();
  s.secondPoint = p;
  switch (s.step) {
    case kInsert: InsertVertex(s, p); break;
    case kMoveVertex: MoveVertex(s, p); break;
    case kShiftVertex: ShiftVertex(s, p); break;
    case kShiftSegment: ShiftSegment(s, p); break;
    case kArc: ArcThrough(s, p, kArcSegmentLabel, Msg(3021)); break;
    case kReshape: ArcThrough(s, p, kReshapeArcLabel, Msg(3022)); break;
    default: break;
  }
  s.pickCount = 0;
  s.step = kChoose;
}

// ---- The corner of a polyline --------------------------------------------------------------------

bool PickCornerPolyline(const TVec3& p, TEntityRecord& polyline) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  TEntityRecord r;
  if (!PickNearestEntity(r, p, filter, false) || r.type != TEntityType::polyline) return false;
  polyline = r;
  return true;
}

// Takes two picks on the same polyline, neither of them on a hole. The first is remembered and
// highlighted; the second leads to PolylineCorner with both points.
void CornerPoint(TEditState& s, const TVec3& p) {
  TEntityRecord hole;
  if (s.step == kCornerFirst) {
    TEntityRecord picked;
    if (!PickCornerPolyline(p, picked)) {
      ShowInfoMessage(kNoPolyline);
      return;
    }
    if (FindHoleNear(picked, p, hole)) {
      ShowInfoMessage(Msg(4870));
      return;
    }
    s.polyline = picked;
    DrawEntityHighlight(true, s.polyline, true, false);
    s.pickPoint = p;
    s.step = kCornerSecond;
    return;
  }
  TEntityRecord fresh;
  // The polyline may have been deleted between the two picks; the corner steps are then left
  // altogether.
  if (!ReadEntity(fresh, s.polyline.addr) || fresh.type != TEntityType::polyline) {
    ShowPromptMessage(kReadyPrompt);
    s.showValues = 1;
    s.step = kChoose;
    return;
  }
  TEntityRecord picked;
  if (!PickCornerPolyline(p, picked)) {
    ShowInfoMessage(kNoPolyline);
    return;
  }
  // A pick on another polyline keeps the step, so the user can try the second point again.
  if (!SameAddress(picked.addr, fresh.addr)) {
    ShowInfoMessage(Msg(4868));
    return;
  }
  RedrawSelectionHighlight(true, true);
  // Set before the test for holes, so a second pick on a hole starts over with the first point.
  s.step = kCornerFirst;
  if (FindHoleNear(fresh, p, hole)) {
    ShowInfoMessage(Msg(4869));
    return;
  }
  s.secondPoint = p;
  PolylineCorner(fresh, s.pickPoint, s.secondPoint, s.filletMode != 0);
}

void CornerKey(TEditState& s, std::int16_t key) {
  if (key == kF1) {
    // Value entry can interrupt either pick; the polyline and point already taken stay in the
    // state meanwhile.
    s.returnStep = s.step;
    s.step = s.filletMode ? kRadius : kDistance1;
    return;
  }
  if (key == kF6) {
    bool on = CommandsOnAllLayers();
    ToggleWithMessage(on, kAllLayersOn, kAllLayersOff);
    SetCommandsOnAllLayers(on);
    return;
  }
  // While the first pick is awaited, only the back key leaves. At the second pick any remaining
  // key does, and the highlight is removed then.
  if (s.step == kCornerFirst && key != kBackKey) return;
  if (s.step == kCornerSecond) RedrawSelectionHighlight(true, true);
  ShowPromptMessage(kReadyPrompt);
  s.showValues = 1;
  s.step = kChoose;
}

// End keys 0 and 13 accept the value; with any other key the stored radius or distance stays
// unchanged.
bool LengthEntered(const TLengthRequest& b) { return b.endKey == 13 || b.endKey == 0; }

void LengthReturned(TEditState& s) {
  const bool entered = LengthEntered(s.lengthBlock);
  if (s.step == kRadius) {
    if (entered) SetFilletRadius(s.value);
    TShortString text;
    AssignMessageText(text, kShortStringMax, Msg(448));
    AppendLength(text, kShortStringMax, FilletRadius());
    ShowInputLine(text.View());
    s.step = s.returnStep;
  } else if (s.step == kDistance1) {
    if (entered) {
      SetChamferDistance1(s.value);
      // The first distance is copied to the second, so it is also offered as the starting value of
      // the next request. Entering 5 and accepting the second prompt gives 5 and 5.
      SetChamferDistance2(s.value);
      s.step = kDistance2;
    } else {
      s.step = s.returnStep;
    }
  } else {
    if (entered) SetChamferDistance2(s.value);
    s.showValues = 1;
    s.step = s.returnStep;
  }
}

std::int16_t Step(TEditState& s) {
  switch (s.step) {
    case kChoose:
      if (s.request.kind == kPointKeyEnded) {
        Choose(s, s.request.key);
      } else if (s.operation != 0) {
        Picked(s, MakeVec(s.request.point[0], s.request.point[1], s.request.point[2]));
      }
      break;
    case kInsert:
    case kMoveVertex:
    case kShiftSegment:
    case kArc:
    case kReshape:
    case kShiftVertex:
      if (s.request.kind == kPointKeyEnded) {
        EchoOff();
        // Any key gives up the pending operation. Nothing has to be undone, since changes begin
        // only with the second point.
        ShowInfoMessage(kAbandoned);
        // The switch takes effect at the next first pick, when echoMeasure is worked out again.
        if (s.request.key == kShiftF9) s.liveMeasure = s.liveMeasure ? 0 : 1;
        s.pickCount = 0;
        s.step = kChoose;
        break;
      }
      SecondPoint(s, MakeVec(s.request.point[0], s.request.point[1], s.request.point[2]));
      break;
    case kCornerFirst:
    case kCornerSecond:
      if (s.request.kind == kPointKeyEnded) {
        CornerKey(s, s.request.key);
      } else {
        CornerPoint(s, MakeVec(s.request.point[0], s.request.point[1], s.request.point[2]));
      }
      break;
    case kRadius:
    case kDistance1:
    case kDistance2: LengthReturned(s); break;
    default: s.step = kLeave; break;
  }
  return Ask(s);
}

// The state is reset in full at each entry; just the operation is carried over from the last use.
// Live measures and rounding are therefore on again even if they had been switched off.
std::int16_t Enter(TEditState& s) {
  s = TEditState{};
  ShowPromptMessage(Msg(3006));
  ClearSelectionSet(kPolylinePickSet);
  s.keepPieces = 0;
  s.pickCount = 0;
  s.step = kChoose;
  s.operation = RememberedOperation();
  s.lastOperation = -1;
  s.liveMeasure = 1;
  s.filletMode = 1;
  s.showValues = 1;
  return Ask(s);
}

// No rollback is needed, because an operation opens and closes its undo step within a single call
// and none is left open while the mode waits.
void Cancel(TEditState& s) {
  EchoOff();
  s.step = kLeave;
}

}  // namespace polyline_edit
}  // namespace

void RegisterPolylineEditModes() {
  using namespace polyline_edit;
  RegisterMode(19, DefineMode<TEditState, void>(Enter, Step, Cancel));
}

}  // namespace kv
