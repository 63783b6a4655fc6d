/*
 * Replaces each selected entity by the 3D lines or flat polygons that the vectorisers produce for
 * it. Enter, Step and Ask keep a selection request going; when a selection is made, Step hands its
 * filter to ExplodeSelection, which opens one undo step and runs ExplodeEntity on the entities
 * found. ExplodeEntity puts a TPieceSink behind the display context, and the callbacks TakeSegment
 * and TakeFace turn what they receive into records that AddPiece stores, journals and draws. The
 * source entity is deleted only after its pieces are stored, and a refused piece sets the sink's
 * stop flag, which ends the walk.
 */
#include "model3d/commands/explode_3d.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_run.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/devices/display_list_driver.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/display_messages.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "model3d/commands/command_frame.h"

namespace kv {
namespace {
namespace explode_3d {

constexpr std::int16_t kExplodeMenu = 571;
constexpr std::int16_t kExplodeLabel = Msg(3818);
constexpr std::int16_t kSelectPrompt = Msg(5200);
constexpr std::int16_t kOneExplodedCode = 236;  // message 5236
constexpr std::int16_t kLinesKey = 8, kFacesKey = 9;
constexpr std::int16_t kDrawingVectoriseMode = -2;
constexpr std::int16_t kNumberedGroupMark = 100;
constexpr double kRiseApart = 1e-6;

// What the vectorisers' callbacks add to: the exploded entity's layer, the faces' style, and the
// stop that a refused piece sets.
struct TPieceSink {
  TEntityAddress layer;
  TEntityStyle faceStyle;
  // Counts stored pieces only; zero after vectorising tells ExplodeEntity to keep the entity.
  std::int32_t pieces = 0;
  bool stop = false;
};

// A piece lies inside its entity's extents: its layer's extents need no widening.
class TExtentsPaused {
 public:
  // The former value is kept and put back, so a switch that was already off stays off afterwards.
  TExtentsPaused() : was_(DrawingState().extentsSwitch) { DrawingState().extentsSwitch = false; }
  ~TExtentsPaused() { DrawingState().extentsSwitch = was_; }
  // A copy would restore the switch a second time, at the wrong moment.
  TExtentsPaused(const TExtentsPaused&) = delete;
  TExtentsPaused& operator=(const TExtentsPaused&) = delete;

 private:
  bool was_;
};

// The piece drawn as it was stored: a line as one segment, a face edge by edge where its edge is
// shown; a recording display list keeps the segments under the piece's pick id.
void DrawPieceEcho(const TEntityRecord& piece, const TEntityStyle& style) {
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  const TMat4 matrix = ViewStartMatrix(ctx);
  // Read once, so that the opening calls here and the closing calls at the end run under the same
  // condition.
  const bool listed = IsDisplayListActive();
  if (listed) {
    DisplayListStartLayer(DisplayListLayerId(piece.layer));
    DisplayListStart();
    DisplayListSetPickId(DisplayListPickId(piece.addr));
  }
  if (piece.type == TEntityType::line3) {
    DrawStyledSegment(ctx, piece.pt1, piece.pt2, kDrawDraw, style, matrix);
  } else {
    // The clamp keeps the indices inside the record's fixed arrays. With n at 0 the loop body, and
    // so the modulo by n, is not reached.
    const int n = std::clamp<int>(piece.npnts, 0, kMaxPolygonVertices);
    // Flag k belongs to the edge from corner k to the next one, and the modulo closes the outline:
    // with n = 4, k = 3 joins corner 3 to corner 0.
    for (int k = 0; k < n; ++k)
      if (piece.isln[k]) DrawStyledSegment(ctx, piece.poly[k], piece.poly[(k + 1) % n], kDrawDraw, style, matrix);
  }
  if (listed) {
    DisplayListSetPickId(-1);
    DisplayListStop();
    DisplayListStopLayer();
  }
}

// Stores one piece, then journals and echoes it. AddEntity has to come first, because only a
// stored piece may be journalled, counted or drawn. The inner block ends the extents pause as soon
// as the store call returns.
void AddPiece(TPieceSink& sink, TEntityRecord& piece, const TEntityStyle& style) {
  bool added = false;
  {
    TExtentsPaused paused;
    added = AddEntity(piece, style, sink.layer);
  }
  if (!added) {
    // The pieces stored earlier stay; the flag makes the callbacks ignore whatever the vectoriser
    // still sends.
    sink.stop = true;
    return;
  }
  JournalEntityCreatedNote(piece);
  ++sink.pieces;
  DrawPieceEcho(piece, style);
}

// Markers are dropped when exploding into lines, so an entity that yields nothing but markers
// counts zero pieces and is kept.
void NoMarker(TDisplayContext&, const TVec3&, std::int16_t, std::int16_t, const TDrawAttributes&, const TMat4&) {}

// Applies the matrix to both ends, so the stored line needs no transform of its own. Each segment
// keeps the style it arrives with, whereas TakeFace is given none and uses the sink's faceStyle.
void TakeSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t, const TDrawAttributes& style,
                 const TMat4& matrix) {
  // The pointer is untyped and leads to a local of ExplodeEntity: it is valid only while the
  // vectorising call runs.
  auto& sink = *static_cast<TPieceSink*>(ctx.targetData);
  // The callback returns nothing and so cannot end the vectorising; after a refusal it has to skip
  // the remaining segments itself.
  if (sink.stop) return;
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line3);
  line.pt1 = TransformPoint(from, matrix);
  line.pt2 = TransformPoint(to, matrix);
  AddPiece(sink, line, style);
}

void TakeFace(TDisplayContext& ctx, const TEntityRecord& face, const TEntityRecord&, std::uint8_t, std::uint8_t, bool,
              const TMat4& matrix) {
  auto& sink = *static_cast<TPieceSink*>(ctx.targetData);
  if (sink.stop) return;
  TEntityRecord polygon;
  InitEntityRecord(polygon, TEntityType::polygon);
  polygon.npnts = static_cast<std::int16_t>(std::clamp<int>(face.npnts, 0, kMaxPolygonVertices));
  // Without thickness and slab flag the piece is stored as a flat face.
  polygon.thick = TVec3{};
  polygon.slab = false;
  // Runs over the full array, not just the used corners: for a face of 4 points, corners 0 to 3
  // are transformed and the rest are copied as they are.
  for (int k = 0; k < kMaxPolygonVertices; ++k) {
    polygon.poly[k] = k < polygon.npnts ? TransformPoint(face.poly[k], matrix) : face.poly[k];
    polygon.isln[k] = face.isln[k];
  }
  AddPiece(sink, polygon, sink.faceStyle);
}

// Texts, dimensions and wall dimensions in a Windows font are drawn by the device, not as lines.
bool HasLines(const TEntityRecord& r) {
  switch (r.type) {
    // The font number sits in a different field here than for dimensions; in both, zero means the
    // text is drawn as lines and can be exploded.
    case TEntityType::chars: return r.WinFontNum == 0;
    case TEntityType::disTxt:
    case TEntityType::wallDim: return r.WinFont == 0;
    default: return true;
  }
}

// One entity into its pieces, deleted after them. A refused piece keeps the entity and the pieces
// stored before it; an entity that yields no piece stays as it is.
TRunStep ExplodeEntity(TEntityRecord& r, std::int16_t kind, TExplodeRun& run) {
  if (r.user0 == kNumberedGroupMark) return TRunStep::kPassed;
  // Any kind other than kExplodeIntoFaces is treated as lines.
  const bool faces = kind == kExplodeIntoFaces;
  if (faces ? !IsFaceExplodable(r) : !HasLines(r)) return TRunStep::kPassed;
  TEditDisplayPort& display = EditDisplayPort();
  // Erased before vectorising, because AddPiece draws each piece at once and a later erase would
  // run over the pieces lying on the same lines.
  display.DrawEntity(r, kDrawErase);
  TPieceSink sink;
  sink.layer = r.layer;
  SaveEntityStyle(sink.faceStyle, r);
  TDisplayContext ctx;
  InitExplodeDisplayContext(ctx);
  ctx.targetData = &sink;
  if (faces) {
    VectoriseEntityFaces(ctx, r, IdentityMatrix, false, TakeFace);
  } else {
    VectoriseEntity(ctx, r, kDrawingVectoriseMode, NoMarker, TakeSegment, IdentityMatrix, false);
  }
  // Added before the checks below: an entity refused at its fourth piece still adds 3 to the run.
  run.pieces += sink.pieces;
  TEntityRecord stored;
  // The entity is read again by its address only when the pieces went in, and that fresh record is
  // the one journalled and deleted.
  if (sink.stop || sink.pieces == 0 || !ReadEntityOrFail(stored, r.addr)) {
    // The entity was erased above and remains in the drawing, so it is shown again.
    display.DrawEntity(r, kDrawDraw);
    run.refused = run.refused || sink.stop;
    return sink.stop ? TRunStep::kStop : TRunStep::kPassed;
  }
  // Journalled only now: a refused piece above leaves the entity, and Undo must not bring it twice.
  JournalEntityDeletion(stored);
  if (!DeleteEntity(stored)) {
    run.refused = true;
    return TRunStep::kStop;
  }
  ++run.exploded;
  // Noted only after a completed deletion; ExplodeSelection names this type when exactly one
  // entity was exploded.
  run.lastType = r.type;
  return TRunStep::kDone;
}

// ---- The mode ----------------------------------------------------------------------------------

constexpr std::int32_t kLeave = 0, kSelect = 1, kViewDefinition = 2;

struct TExplodeState {
  std::int32_t step = 0;
  TSelectionMessageRequest selection;
  // The selection request gets pointers to the filter and the polygon and fills them after Ask has
  // returned, so they live in the mode's state and not on the stack.
  TEntityFilter filter;
  TSelectionPolygon polygon;
};
// A member that needs a destructor, such as a std::vector, fails the build here.
static_assert(std::is_trivially_destructible_v<TExplodeState>);

// Makes the request that belongs to the current step and returns the mode to run next, or
// kModeLeave when there is nothing more to ask. Step reads the answer on the following call.
std::int16_t Ask(TExplodeState& s) {
  std::int16_t result = kModeLeave;
  if (s.step == kViewDefinition) {
    CallViewDefinition(result);
    return result;
  }
  if (s.step != kSelect) return kModeLeave;
  // Read on every call, so the two toggle keys show a kind that Step has just changed.
  const std::int16_t kind = ViewState().ExplodeKind();
  ClearKeyMenu();
  SetToggleKeyLabel(kLinesKey, Msg(4446), kind != kExplodeIntoFaces, true);
  SetToggleKeyLabel(kFacesKey, Msg(4447), kind == kExplodeIntoFaces, true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
  SetMenuNumber(kExplodeMenu);
  // Cleared so that the key or result of the previous request cannot be read as a new answer.
  s.selection = TSelectionMessageRequest{};
  RequestSelection(kSelectPrompt, &s.filter, &s.polygon, s.selection, result);
  return result;
}

std::int16_t Step(TExplodeState& s) {
  if (s.step == kSelect) {
    if (s.selection.resultKind == kSelectionMade) {
      // The step stays at kSelect, so Ask goes straight on to the next selection.
      ExplodeSelection(s.filter, ViewState().ExplodeKind());
    } else {
      switch (FunctionKeyIndex(s.selection.resultKey)) {
        case kLinesKey:
          ViewState().SetExplodeKind(kExplodeIntoLines);
          ShowInfoMessage(Msg(5232));
          break;
        case kFacesKey:
          ViewState().SetExplodeKind(kExplodeIntoFaces);
          ShowInfoMessage(Msg(5233));
          break;
        case kViewDefinitionKey: s.step = kViewDefinition; break;
        case kFrameBackKey: s.step = kLeave; break;
        default: break;
      }
    }
  } else if (s.step == kViewDefinition) {
    s.step = kSelect;
  }
  return Ask(s);
}

std::int16_t Enter(TExplodeState& s) {
  s = TExplodeState{};
  s.step = kSelect;
  return Ask(s);
}

// No drawing data needs undoing here, since ExplodeSelection has closed its undo step before it
// returns.
void Cancel(TExplodeState& s) { s.step = kLeave; }

}  // namespace explode_3d
}  // namespace

bool IsFaceExplodable(const TEntityRecord& r) {
  using explode_3d::kRiseApart;
  switch (r.type) {
    // A line with z 100 at one end and 3072 at the other differs by 2972 and has a face; with both
    // at 0 it has none and is passed over.
    case TEntityType::line: return std::fabs(double{r.pt1.z} - r.pt2.z) >= kRiseApart;
    case TEntityType::circle:
    case TEntityType::arc:
    case TEntityType::ellipse: return std::fabs(double{r.hite} - r.base) >= kRiseApart;
    case TEntityType::arc3d: return r.clos;
    case TEntityType::polygon:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::bezsurf:
    case TEntityType::skewbox:
    case TEntityType::slab3d:
    case TEntityType::trunc3d:
    case TEntityType::revsurf:
    case TEntityType::shell:
    case TEntityType::wall: return true;
    // Types not listed, 3D lines among them, stay untouched when exploding into faces.
    default: return false;
  }
}

TExplodeRun ExplodeSelection(const TEntityFilter& selection, std::int16_t kind) {
  using namespace explode_3d;
  TEntityFilter filter = selection;
  // The pieces go onto the layer being walked; without a stop at its end the walk could meet them
  // and explode them again.
  SetFilterStopAtLayerEnd(filter);
  TExplodeRun result;
  // Read once, so that both CloseLayerGroup calls name the same layer. Both lie inside the undo
  // step.
  const TEntityAddress current = DrawingSettings().CurrentLayer();
  BeginUndoStep();
  CloseLayerGroup(current);
  TSelectionRun run(TSelectionRunOptions{});
  run.Run(filter, [&](TEntityRecord& r) { return ExplodeEntity(r, kind, result); });
  CloseLayerGroup(current);
  EndUndoStep(kExplodeLabel);
  // A refusal outranks the count: if five entities were exploded before it, the user is still told
  // only of the refusal. A run that exploded nothing reports a count of 0.
  if (result.refused) {
    ReportEntityNotStored();
  } else if (result.exploded == 1) {
    ReportEntityError(kOneExplodedCode, result.lastType);
  } else {
    ShowCountInfo(result.exploded);
  }
  return result;
}

void RegisterExplode3DMode() {
  using namespace explode_3d;
  RegisterMode(kExplode3DMode, DefineMode<TExplodeState, void>(Enter, Step, Cancel));
}

}  // namespace kv
