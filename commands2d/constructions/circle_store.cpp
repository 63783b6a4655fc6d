/*
 * Stores a constructed arc or circle as a single line, a pair of lines or a curved wall, whichever
 * the drawing settings call for. StoreEnter stores at once when nothing has to be asked; otherwise
 * it shows a preview, and StoreStep stores when the point that picks a side arrives. Both end in
 * AskOrLeave, which either asks for that point or puts the settings back and leaves. The caller's
 * record is the working copy throughout: its radius is moved for each line and set back to the
 * entry radius on leaving. The switches for walls are saved before storing and restored on every
 * way out, cancel included.
 */
#include "commands2d/constructions/circle_store.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/catalogue.h"
#include "database/ports/display.h"
#include "database/ports/walls.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/world_primitives.h"
#include "engine/commands/line_drawing.h"
#include "foundation/core/context.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_file.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace store_circle {

constexpr std::int16_t kLinkOnMessage = Msg(2215);
constexpr std::int16_t kLinkOffMessage = Msg(2216);
constexpr int kCurveKindMessage = Msg(5857);
constexpr int kElementKindMessage = Msg(6065);
constexpr std::int16_t kEmphasisSidePrompt = Msg(506);
constexpr std::int16_t kSecondLineSidePrompt = Msg(520);

// The mode's states; act 0 picks one of them.
enum TStoreStep : std::int16_t {
  // Also tells AskOrLeave to clean up and leave instead of asking.
  kStoreDone = 0,
  kStoreEmphasisSide = 1,  // a centred pair with emphasis: which side the emphasised line takes
  kStoreSecondSide = 2,    // a one-sided pair: which side the second line takes
};

// What of the constructed curve shows on screen while a side is asked for: the plain drawing of a
// centred pair with emphasis, or the exclusive-or preview of a one-sided pair. Each goes by its
// own draw mode, and must go on every way out, cancel included.
enum TStorePreview : std::uint8_t {
  kNoPreview = 0,
  kPlainPreview = 1,
  kXorPreview = 2,
};

// StoreEnter sets neither the preview, the refusal flag nor the saved mark of the wall state, so
// the block has to start out zeroed.
struct TStoreCircleState {
  // The radius on entry. Offsets and the side test are measured from it, because the record's own
  // radius changes while lines are stored.
  float r0;
  std::int16_t step;
  std::uint8_t preview;
  std::uint8_t notStoredShown;  // the refusal is reported once per construction
  TCurveWallState wall;
  TPointRequest pointBlock;
};
// Keeps the state plain data: a member with a destructor stops the build here.
static_assert(std::is_trivially_destructible_v<TStoreCircleState>);

TEntityAddress CurrentLayer() { return DrawingSettings().CurrentLayer(); }
float Spacing() { return DrawingSettings().DoubleLineSpacing(); }
bool DoubleLines() { return DrawingSettings().DoubleLineMode() == 1; }

// Emphasis needs both the caller's wish and the setting; with the setting off the current style
// comes back unchanged.
TEntityStyle StoreStyle(bool emphasis) {
  TEntityStyle style = CurrentEntityStyle();
  const TDrawingSettings& settings = DrawingSettings();
  if (emphasis && settings.DoubleLineEmphasis()) {
    style.color = settings.EmphasisColour();
    style.width = settings.EmphasisWidth();
    style.attr = kStoreEmphasisAttribute;
  }
  return style;
}

void SetHeights(TEntityRecord& r) {
  r.base = DrawingSettings().DefaultBase();
  r.hite = DrawingSettings().DefaultHeight();
}

void StartAndEndAngle(const TEntityRecord& r, float& start, float& end) {
  if (r.type == TEntityType::arc) {
    start = r.Startang;
    end = r.Endang;
  } else {
    start = 0;
    end = TwoPi;
  }
}

// The constructed curve as it would be stored, drawn in the draw mode (1 draw, 0 erase, -1
// exclusive or); never stored.
void DrawCirclePreview(const TEntityRecord& r, std::int16_t drawMode) {
  // A radius of zero or less draws nothing, neither on showing nor on removing.
  if (r.Radius <= 0) return;
  TEntityRecord temp;
  InitEntityRecord(temp, r.type == TEntityType::arc ? TEntityType::arc : TEntityType::circle);
  temp.Center = r.Center;
  temp.Radius = r.Radius;
  StartAndEndAngle(r, temp.Startang, temp.Endang);
  SetHeights(temp);
  ApplyEntityStyle(CurrentEntityStyle(), temp);
  DrawEntity(temp, drawMode, false);
}

// The kind is remembered because removal depends on it: a plain drawing is erased, an exclusive-or
// one is drawn a second time.
void ShowPreview(TStoreCircleState& s, const TEntityRecord& r, TStorePreview kind) {
  DrawCirclePreview(r, kind == kXorPreview ? kModeExclusiveOr : kModeDraw);
  s.preview = kind;
}

// The preview goes at the entry radius, where it was drawn.
void RemovePreview(TStoreCircleState& s, TEntityRecord& r) {
  if (s.preview == kNoPreview) return;
  const float radius = r.Radius;
  r.Radius = s.r0;
  DrawCirclePreview(r, s.preview == kXorPreview ? kModeExclusiveOr : kModeErase);
  r.Radius = radius;
  s.preview = kNoPreview;
}

// A pair may be refused twice, once for each line; the flag keeps that to one message.
void ReportNotStored(TStoreCircleState& s) {
  if (s.notStoredShown) return;
  s.notStoredShown = 1;
  ReportEntityNotStored();
}

// When a link was copied, the record is read back from its address, so that the UpdateEntity which
// the callers make next starts from the entity as it is now stored. The journal note is written by
// the callers.
void LinkAndJournal(TEntityRecord& r) {
  if (ViewState().LinkNewEntities() && CopyDefaultDbLinkToEntity(r)) ReadEntity(r, r.addr);
}

// The record once more as a new entity at its present radius: the same record serves both lines
// of a pair, so its number is cleared for a fresh one.
bool StoreCircleLine(TStoreCircleState& s, TEntityRecord& r, bool emphasis, bool preview) {
  // The inner line of a small circle can vanish: radius 3 with spacing 10 gives 3 - 5 = -2, and
  // that line is left out without a message.
  if (r.Radius <= 0) return false;
  const TEntityStyle style = StoreStyle(emphasis && DoubleLines());
  SetHeights(r);
  // The first call for a one-sided pair only shows the curve and still returns true, which sends
  // StoreEnter on to the side prompt. Nothing is in the drawing until the side is known.
  if (DoubleLines() && !DrawingSettings().DoubleLineCentred() && preview) {
    ShowPreview(s, r, kXorPreview);
    return true;
  }
  if (!AddEntity(r, style, CurrentLayer())) {
    ReportNotStored(s);
    return false;
  }
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  LinkAndJournal(r);
  r.index = 0;
  EnsureEntityNumber(r);
  // The new number reaches the stored entity only here, and the journal note follows it.
  UpdateEntity(r);
  JournalEntityCreatedNote(r);
  return true;
}

// The arc record only supplies the geometry; the entity stored is a separate wall record, whose
// axis carries the arc, width, bottom and top. The caller's emphasis is passed on without a test
// for double lines, because walls exist only in that mode.
bool StoreCurvedWall(TStoreCircleState& s, TEntityRecord& r, bool emphasis) {
  if (r.Radius <= 0) return false;
  const TDrawingSettings& settings = DrawingSettings();
  TEntityRecord wall;
  InitEntityRecord(wall, TEntityType::wall);
  const TEntityStyle style = StoreStyle(emphasis);
  SetHeights(r);
  float start = 0, end = 0;
  // A circle has no angles of its own: its wall runs the full turn.
  StartAndEndAngle(r, start, end);
  wall.Bound = InitAxis();
  MakeArcAxis(wall.Bound, r.Center, r.Radius, start, end);
  SetAxisWidth(wall.Bound, settings.DoubleLineSpacing());
  SetAxisBottom(wall.Bound, settings.DefaultBase());
  SetAxisTop(wall.Bound, settings.DefaultHeight());
  if (!AddEntity(wall, style, CurrentLayer())) {
    ReportNotStored(s);
    return false;
  }
  EditDisplayPort().DrawEntity(wall, kDrawDraw);
  LinkAndJournal(wall);
  WallServicesPort().NumberNewWall(wall);
  UpdateEntity(wall);
  JournalEntityCreatedNote(wall);
  return true;
}

// Equal angles mean a full turn: an arc from 1.2 to 1.2 becomes 0 to 2 pi. It also turns into a
// circle, unless keepType is set, as it is for walls, which then run along a full-turn arc.
void NormaliseArc(TEntityRecord& r, bool keepType) {
  if (r.type != TEntityType::arc) return;
  if (r.Startang != r.Endang) {
    NormaliseArcAngles(r.Startang, r.Endang);
    return;
  }
  r.Startang = 0;
  r.Endang = TwoPi;
  if (!keepType) r.type = TEntityType::circle;
}

// Compares squared distances in the plane, so no root is needed. With the centre at (100, 100) and
// an entry radius of 50, the point (160, 100) gives 3600 > 2500 and is outside. A point exactly on
// the circle counts as inside.
bool SideIsOutside(const TStoreCircleState& s, const TEntityRecord& r, const float (&p)[3]) {
  const double dx = double(p[0]) - r.Center.x, dy = double(p[1]) - r.Center.y;
  return dx * dx + dy * dy > double(s.r0) * s.r0;
}

// The axis is shifted from the constructed curve by a share of the spacing: a factor of 0.5 with
// spacing 10 puts a curve of radius 50 on an axis of radius 55. The group is closed only if a wall
// was stored.
void StoreWallAtAxis(TStoreCircleState& s, TEntityRecord& r, bool emphasis) {
  r.Radius = ViewState().WallAxisFactor() * Spacing() + s.r0;
  if (StoreCurvedWall(s, r, emphasis)) CloseLayerGroup(CurrentLayer());
}

// The caller gets its radius back, but other changes stay, such as the default heights or an arc
// that became a circle.
void FinishStoreCircle(TStoreCircleState& s, const TStoreCircleRequest& io) {
  if (io.closeGroup) CloseLayerGroup(CurrentLayer());
  io.record->Radius = s.r0;
}

// The wall settings are restored only on leaving, so they stay in force while the side prompt
// waits.
std::int16_t AskOrLeave(TStoreCircleState& s, TStoreCircleRequest& io) {
  if (s.step == kStoreDone) {
    RestoreCurveWallState(s.wall);
    FinishStoreCircle(s, io);
    return kModeLeave;
  }
  ClearMenuShowExitKey();
  ShowPromptMessage(s.step == kStoreEmphasisSide ? kEmphasisSidePrompt : kSecondLineSidePrompt);
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

std::int16_t StoreEnter(TStoreCircleState& s, TStoreCircleRequest& io) {
  // Leaves before anything is saved or switched, which is why StoreCancel may also do nothing
  // without a record.
  if (io.record == nullptr) return kModeLeave;
  TEntityRecord& r = *io.record;
  const TDrawingSettings& settings = DrawingSettings();
  const float w = settings.DoubleLineSpacing();
  // Has to come before the storing: for walls it turns linking on, and LinkAndJournal reads that
  // switch for each new entity.
  SaveCurveWallState(s.wall);
  BeginUndoStep();
  s.step = kStoreEmphasisSide;
  const bool walls = CurvesAreWalls();
  // Comes before any preview or storing, so that those see the final type and angles.
  NormaliseArc(r, walls);
  s.r0 = r.Radius;
  // With closeGroup set the group is closed here, before the first entity, and again in
  // FinishStoreCircle.
  if (io.closeGroup) CloseLayerGroup(CurrentLayer());
  const bool centred = settings.DoubleLineCentred();
  const bool e = !centred && settings.EmphasisOnConstructed();
  if (DoubleLines() && centred && settings.DoubleLineEmphasis()) {
    // Only shown: the pair stored at the side point takes its place.
    if (r.Radius > 0) ShowPreview(s, r, kPlainPreview);
    // Without a usable radius there is nothing to show, so no side is asked and the mode leaves.
    s.step = r.Radius > 0 ? kStoreEmphasisSide : kStoreDone;
  } else if (walls) {
    StoreWallAtAxis(s, r, e);
    s.step = kStoreDone;
  } else {
    // A centred pair lies half the spacing to each side: entry radius 50 and spacing 10 give 55
    // here and 45 below.
    if (DoubleLines() && centred) r.Radius = s.r0 + w / 2;
    // Finished after a single line, and also when the first line could not be stored, so that no
    // half pair gets a partner.
    if (!StoreCircleLine(s, r, e, true) || !DoubleLines()) {
      s.step = kStoreDone;
    } else if (centred) {
      r.Radius = s.r0 - w / 2;
      // Emphasis is off whenever this branch is reached, since a centred pair with emphasis was
      // taken above; StoreStyle therefore ignores the flag.
      StoreCircleLine(s, r, settings.EmphasisOnConstructed(), false);
      CloseLayerGroup(CurrentLayer());
      s.step = kStoreDone;
    } else {
      s.step = kStoreSecondSide;
    }
  }
  // The step closes before the prompt. Lines stored after the answer get a step of their own in
  // StoreStep.
  EndUndoStep(kStoreCircleLabel);
  return AskOrLeave(s, io);
}

// The emphasised line takes the side of the point. With entry radius 50 and spacing 10, a point 60
// from the centre puts it at 55 and the plain line at 45; a point 40 away exchanges them.
void EmphasisSideGiven(TStoreCircleState& s, TEntityRecord& r, const float (&p)[3]) {
  const float w = Spacing();
  const bool outside = SideIsOutside(s, r, p);
  if (CurvesAreWalls()) {
    StoreWallAtAxis(s, r, true);
    return;
  }
  r.Radius = outside ? s.r0 + w / 2 : s.r0 - w / 2;
  StoreCircleLine(s, r, true, false);
  r.Radius = outside ? s.r0 - w / 2 : s.r0 + w / 2;
  StoreCircleLine(s, r, false, false);
  CloseLayerGroup(CurrentLayer());
}

// One line stays on the constructed curve and the other lies a full spacing away: from 50 with
// spacing 10, at 60 or at 40. Exactly one of the two asks for emphasis, and if the first is not
// stored the second is not tried.
void SecondSideGiven(TStoreCircleState& s, TEntityRecord& r, const float (&p)[3]) {
  const bool onConstructed = DrawingSettings().EmphasisOnConstructed();
  if (CurvesAreWalls()) {
    StoreWallAtAxis(s, r, onConstructed);
    return;
  }
  r.Radius = s.r0;
  if (!StoreCircleLine(s, r, onConstructed, false)) return;
  r.Radius = SideIsOutside(s, r, p) ? s.r0 + Spacing() : s.r0 - Spacing();
  StoreCircleLine(s, r, !onConstructed, false);
  CloseLayerGroup(CurrentLayer());
}

// An answer that is neither a point nor the back key leaves the step as it is, so AskOrLeave puts
// the same question again.
std::int16_t StoreStep(TStoreCircleState& s, TStoreCircleRequest& io) {
  if (io.record == nullptr || s.step == kStoreDone) return kModeLeave;
  TEntityRecord& r = *io.record;
  const TPointRequest& answer = s.pointBlock;
  if (answer.kind == kPointGiven) {
    // The preview goes first, while the settings it was drawn with still hold and before the real
    // lines are drawn.
    RemovePreview(s, r);
    BeginUndoStep();
    if (s.step == kStoreEmphasisSide) {
      EmphasisSideGiven(s, r, answer.point);
    } else {
      SecondSideGiven(s, r, answer.point);
    }
    EndUndoStep(kStoreCircleLabel);
    s.step = kStoreDone;
  } else if (answer.key == kBackKey) {
    // Going back stores nothing, not even the constructed line, which so far was only shown.
    RemovePreview(s, r);
    s.step = kStoreDone;
  }
  return AskOrLeave(s, io);
}

void StoreCancel(TStoreCircleState& s, TStoreCircleRequest& io) {
  if (io.record == nullptr) return;
  RemovePreview(s, *io.record);
  s.step = kStoreDone;
  RestoreCurveWallState(s.wall);
  FinishStoreCircle(s, io);
}

void RememberKind(TComponentKindCode& code) {
  // The local copy keeps the text alive for the view taken from it.
  const TShortString kind = ViewState().ComponentKind();
  const std::string_view text = kind.View();
  // A longer kind is cut to the size of the buffer. The text gets no terminator; the length alone
  // marks its end.
  code.length = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), kComponentKindCodeMax));
  std::copy_n(text.data(), code.length, code.text);
}

void SwitchComponentKind(TComponentKindCode& codeOut, int nameMessage) {
  // The old kind must be noted before the next line selects another.
  RememberKind(codeOut);
  CataloguePort().SelectComponentKind(FetchMessage(nameMessage, false));
}

}  // namespace store_circle
}  // namespace

using namespace store_circle;

// Only the record's address is kept, so the record must outlive the storing mode, which also
// changes it.
void RequestStoreCircle(TEntityRecord& record, std::uint8_t closeGroup, TStoreCircleRequest& io,
                        std::int16_t& result) {
  TStoreCircleRequest& block = AimModeRequest(io, kStoreCircleMode, result);
  block.record = &record;
  block.closeGroup = closeGroup;
}

bool CurvesAreWalls() { return ViewState().BuildingMode() && DrawingSettings().DoubleLineMode() == 1; }

// Does nothing when curves are not walls. The saved mark, not the present mode, decides later
// whether there is something to restore, so a change of mode in between does no harm.
void SaveCurveWallState(TCurveWallState& state) {
  if (!CurvesAreWalls()) return;
  state.buildingModeSwitchable = TakeBuildingModeSwitchable();
  state.linkNewEntities = LinkNewEntitiesOn();
  SwitchComponentKindA(state.componentKind);
  state.saved = 1;
}

void RestoreCurveWallState(TCurveWallState& state) {
  if (!state.saved) return;
  // Cleared first, so a second call restores nothing.
  state.saved = 0;
  SetBuildingModeSwitchable(state.buildingModeSwitchable);
  SetLinkNewEntities(state.linkNewEntities);
  RestoreComponentKind(state.componentKind);
}

// Returns the former switch for SetLinkNewEntities to put back. The message appears even if
// linking was already on.
std::uint8_t LinkNewEntitiesOn() {
  const std::uint8_t old = ViewState().LinkNewEntities() ? 1 : 0;
  ViewState().SetLinkNewEntities(true);
  ShowPromptMessage(kLinkOnMessage);
  CataloguePort().ShowCurrentComponentInfo();
  return old;
}

// Unlike LinkNewEntitiesOn, this reports only a real change.
void SetLinkNewEntities(std::uint8_t value) {
  const bool was = ViewState().LinkNewEntities();
  const bool on = value != 0;
  ViewState().SetLinkNewEntities(on);
  if (on != was) ShowPromptMessage(on ? kLinkOnMessage : kLinkOffMessage);
}

void SwitchComponentKindA(TComponentKindCode& codeOut) { SwitchComponentKind(codeOut, kCurveKindMessage); }
void SwitchComponentKindB(TComponentKindCode& codeOut) { SwitchComponentKind(codeOut, kElementKindMessage); }

void RestoreComponentKind(const TComponentKindCode& code) { CataloguePort().RestoreComponentKind(code.View()); }

void RegisterCircleStoreModes() {
  RegisterMode(kStoreCircleMode,
               DefineMode<TStoreCircleState, TStoreCircleRequest>(StoreEnter, StoreStep, StoreCancel));
}

}  // namespace kv
