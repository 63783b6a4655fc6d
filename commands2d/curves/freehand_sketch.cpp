#include "commands2d/curves/freehand_sketch.h"

#include <type_traits>
#include <vector>

#include "commands2d/change/stretch_settings.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/store/record_store.h"
#include "database/symbols/style_info.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/context.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace freehand_sketch {

constexpr std::int16_t kStartPrompt = Msg(62);
constexpr std::int16_t kEndPrompt = Msg(63);
constexpr std::int16_t kStoringPrompt = Msg(64);
constexpr std::int16_t kLinesStored = Msg(1821);
constexpr std::int16_t kLines3DStored = Msg(1822);
constexpr std::int16_t kKindLabels[3] = {Msg(3749), Msg(3750), Msg(3751)};
constexpr std::int16_t kClosedLabel = Msg(4275);
constexpr std::int16_t kSketchLabel = Msg(3252);

enum TSketchStep : std::int32_t { kStepLeave = 0, kStepStart = 1, kStepSketch = 2, kStepGlobal = 3 };

// The frame of mode 550: plain data, dropped without a destructor.
struct TSketchState {
  std::int32_t step;
  std::uint8_t closed;
  std::int16_t deferredKey;
  TPointRequest pointBlock;
};
static_assert(std::is_trivially_destructible_v<TSketchState>);

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

std::vector<TPathCursor> Vertices() {
  std::vector<TPathCursor> out;
  WalkPath(DrawingStore(), SketchPath().head, [&](const TPathCursor& c) {
    out.push_back(c);
    return true;
  });
  return out;
}

bool AppendVertex(const TVec3& p) {
  TSketchPath& path = SketchPath();
  TPathCursor c;
  InitPathCursor(c);
  c.pnt = p;
  return AppendPathVertex(c, path.head, path.tail);
}

void FreePath() {
  TSketchPath& path = SketchPath();
  FreePathChain(DrawingStore(), path.head, path.tail);
  path = TSketchPath{};
}

// Adds, draws and journals; false when the current layer refused it.
bool AddSketchEntity(TEntityRecord& r) {
  if (!AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) return false;
  EnsureEntityNumber(r);
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  JournalEntityCreatedNote(r);
  return true;
}

int StoreSegments(bool closed, bool as3D) {
  DrawSketchPolyline(false);
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  CloseLayerGroup(layer);
  int added = 0;
  if (closed && AddSketchClosingSegment(as3D ? TEntityType::line3 : TEntityType::line)) ++added;
  const float base = DrawingSettings().DefaultBase(), height = DrawingSettings().DefaultHeight();
  const std::vector<TPathCursor> vertices = Vertices();
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
    TEntityRecord r;
    PathSegmentToEntity(vertices[i], r);
    if (r.type == TEntityType::line) {
      r.pt1.z = base;
      r.pt2.z = as3D ? base : height;
      if (as3D) r.type = TEntityType::line3;
    }
    if (AddSketchEntity(r)) ++added;
  }
  FreePath();
  CloseLayerGroup(layer);
  return added;
}

void ShowCount(int added, std::int16_t message) {
  TShortString text;
  AppendInteger(text, kShortStringMax, added);
  AppendMessageText(text, kShortStringMax, message);
  ShowInfoText(text.View());
}

void EndSketch(TSketchState& s) {
  BeginUndoStep();
  switch (SketchOutputKind()) {
    case 1:
      ShowPromptMessage(kStoringPrompt);
      ShowCount(StoreSketchAs3DLines(s.closed != 0), kLines3DStored);
      break;
    case 2: StoreSketchAsPolyline(s.closed != 0); break;
    default:
      ShowPromptMessage(kStoringPrompt);
      ShowCount(StoreSketchAsSegments(s.closed != 0), kLinesStored);
      break;
  }
  EndUndoStep(kSketchLabel);
  ResetCursorEcho();
}

std::int16_t Ask(TSketchState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepStart: {
      ClearKeyMenu();
      const std::int16_t kind = SketchOutputKind();
      for (int k = 0; k < 3; ++k) SetToggleKeyLabel(k + 1, kKindLabels[k], kind == k, true);
      SetToggleKeyLabel(5, kClosedLabel, s.closed != 0, true);
      ShowExitKey();
      ShowPromptMessage(kStartPrompt);
      s.pointBlock = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
      return result;
    }
    case kStepSketch:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(kEndPrompt);
      s.pointBlock = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
      return result;
    case kStepGlobal:
      RequestGlobalCommand(s.deferredKey, s.deferredKey, result);
      return result;
    default:
      DropSketchPath();
      return kModeLeave;
  }
}

std::int16_t Step(TSketchState& s) {
  const TPointRequest& b = s.pointBlock;
  const bool key = b.kind == kPointKeyEnded;
  switch (s.step) {
    case kStepStart:
      if (!key) {
        if (StartSketchPath(PointOf(b.point))) s.step = kStepSketch;
      } else if (b.key >= kKeyF1 && b.key <= kKeyF1 + 2) {
        SetSketchOutputKind(static_cast<std::int16_t>(b.key - kKeyF1));
      } else if (b.key == kKeyF1 + 4) {
        s.closed = s.closed ? 0 : 1;
      } else if (b.key == kBackKey) {
        s.step = kStepLeave;
      }
      break;
    case kStepSketch:
      if (!key || b.key == kBackKey) {
        // The point that ends the sketch is its last vertex.
        if (!key) {
          const std::vector<TPathCursor> v = Vertices();
          const TVec3 p = PointOf(b.point);
          if (v.empty() || v.back().pnt.x != p.x || v.back().pnt.y != p.y) EchoSketchPath(p);
        }
        EndSketch(s);
        s.step = kStepStart;
      } else {
        s.deferredKey = b.key;
        s.step = kStepGlobal;
      }
      break;
    case kStepGlobal:
      // A zoom or pan drew the screen anew without the sketch.
      if (IsTransparentKey(s.deferredKey)) DrawSketchPolyline(false);
      SetEchoMode(kEchoSketchPath, false);
      s.step = kStepSketch;
      break;
    default: s.step = kStepLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TSketchState& s) {
  s.closed = 0;
  s.step = kStepStart;
  return Ask(s);
}

void Cancel(TSketchState& s) {
  DropSketchPath();
  ResetCursorEcho();
  s.step = kStepLeave;
}

}  // namespace freehand_sketch
}  // namespace

TSketchPath& SketchPath() { return Ctx().State<TSketchPath>(); }

bool StartSketchPath(const TVec3& point) {
  using namespace freehand_sketch;
  DropSketchPath();
  if (!AppendVertex(point)) {
    FreePath();
    return false;
  }
  SetEchoMode(kEchoSketchPath, false);
  return true;
}

void EchoSketchPath(const TVec3& cursor) {
  using namespace freehand_sketch;
  TSketchPath& path = SketchPath();
  if (IsNilAddress(path.head)) return;
  TPathCursor last;
  if (!ReadPathVertex(last, path.tail, path.head)) return;
  if (!AppendVertex(cursor)) return;
  DrawXorLine(last.pnt, cursor);
}

void DrawSketchPolyline(bool closed) {
  using namespace freehand_sketch;
  const std::vector<TPathCursor> v = Vertices();
  for (std::size_t i = 1; i < v.size(); ++i) DrawXorLine(v[i - 1].pnt, v[i].pnt);
  if (closed && v.size() >= 3) DrawXorLine(v.back().pnt, v.front().pnt);
}

bool AddSketchClosingSegment(TEntityType type) {
  using namespace freehand_sketch;
  const std::vector<TPathCursor> v = Vertices();
  if (v.size() < 2) return false;
  const float base = DrawingSettings().DefaultBase(), height = DrawingSettings().DefaultHeight();
  TEntityRecord r;
  InitEntityRecord(r, type);
  r.pt1 = MakeVec(v.back().pnt.x, v.back().pnt.y, base);
  r.pt2 = MakeVec(v.front().pnt.x, v.front().pnt.y, type == TEntityType::line ? height : base);
  return AddSketchEntity(r);
}

int StoreSketchAsSegments(bool closed) { return freehand_sketch::StoreSegments(closed, false); }
int StoreSketchAs3DLines(bool closed) { return freehand_sketch::StoreSegments(closed, true); }

int StoreSketchAsPolyline(bool closed) {
  using namespace freehand_sketch;
  DrawSketchPolyline(false);
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  CloseLayerGroup(layer);
  TSketchPath& path = SketchPath();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polyline);
  r.firstVertex = path.head;
  r.lastVertex = path.tail;
  r.pclos = closed;
  r.base = DrawingSettings().DefaultBase();
  r.hite = DrawingSettings().DefaultHeight();
  int added = 0;
  if (AddSketchEntity(r)) {
    // The vertices are the polyline's now.
    path = TSketchPath{};
    added = 1;
  } else {
    FreePath();
    ReportEntityNotStored();
  }
  CloseLayerGroup(layer);
  return added;
}

void DropSketchPath() {
  using namespace freehand_sketch;
  if (IsNilAddress(SketchPath().head)) return;
  DrawSketchPolyline(false);
  FreePath();
}

void RegisterFreehandSketchMode() {
  using namespace freehand_sketch;
  RegisterMode(kFreehandSketchMode, DefineMode<TSketchState, void>(Enter, Step, Cancel));
  RegisterEchoDrawer(kEchoSketchPath, EchoSketchPath);
}

}  // namespace kv
