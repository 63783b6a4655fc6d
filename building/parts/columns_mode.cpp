/*
 * Places round and rectangular columns on the zone's construction layer, or stores a typed outline
 * as a column. Enter, Ask and Step pass control between question and answer, with TColumnState
 * carrying the settings, the preview figure and the requests from one call to the next.
 * BuildTemplate shapes only the figure that follows the cursor; the stored column is built
 * separately by MakeRoundColumn or MakeRectColumn, which share StoreColumn. Preview and column
 * therefore have to agree on size, insertion point and turning centre. Leave frees the typed path
 * and saves the settings.
 */
#include "building/parts/columns_mode.h"

#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <type_traits>

#include "building/parts/component_data.h"
#include "building/parts/part_steps.h"
#include "building/rooms/room_labels.h"
#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/view_state.h"
#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "database/ports/catalogue.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/records/path_chains.h"
#include "database/store/entity_address.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/core/mode_dispatcher.h"
#include "foundation/core/system_variables.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/angles.h"
#include "geometry/matrices.h"
#include "walls/outline/outline_trace.h"

namespace kv {
namespace {
namespace columns_mode {

constexpr std::int16_t kTitle = Msg(5920);
constexpr std::int16_t kColumnLabel = Msg(3179);
constexpr std::int16_t kZeroSizeMessage = Msg(6510);
constexpr std::int16_t kComponentMode = 592;
// A metre is about 1259.84 units of 0.79375 mm, so the default side of 0.3 m becomes about 377.95.
constexpr float kMetre = static_cast<float>(1000.0 / 0.79375);
// The switches are written as 255 but tested against zero, so any other non-zero byte read from
// the drawing counts as on too.
constexpr std::uint8_t kOn = 255;

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

enum TStep : std::int16_t {
  kLeave = 0,
  kMain = 1,
  kFree = 2,
  kDiameter = 3,
  kAngle = 4,
  kWidth = 5,
  kDepth = 6,
  kGlobal = 7,
  kHeight = 8,
  kSecondPoint = 9,
  kZone = 10,
  kComponent = 12,
};

// The figure has room for the twelve points of a round column; a rectangular one fills four, and
// figureCount tells how many are valid. The position is the first point of a two-point column and
// has to last until the second is given.
struct TColumnState {
  std::int16_t step;
  std::int16_t returnStep;
  TPartLinking linking;
  TColumnSettings settings;
  float bottom, top;
  TVec3 position;
  TVec3 offset;  // from the picked point to the centre, with centre insertion off
  std::array<TVec3, 12> figure;
  std::int16_t figureCount;
  TEntityAddress pathHead, pathTail;
  std::uint8_t closedFlag, restart;
  TShortString componentText;
  TPointRequest pointRequest;
  TLengthRequest lengthRequest;
  TAngleRequest angleRequest;
  TZoneLayerRequest zone;
  TPointSequenceRequest sequence;
  std::int16_t globalWord;
  std::int16_t key;
};
static_assert(std::is_trivially_destructible_v<TColumnState>);

TVec3 PointOf(const TPointRequest& r) { return MakeVec(r.point[0], r.point[1], r.point[2]); }

// Any shape value other than rectangular counts as round, the same rule ReadColumnSettings
// applies.
bool Round(const TColumnSettings& c) { return c.shape != kColumnRectangular; }

// The outline relative to the picked point, turned by the angle unless the second point turns it.
void BuildTemplate(TColumnState& s) {
  const TColumnSettings& c = s.settings;
  const bool centred = c.centred != 0;
  const float r = c.diameter / 2, w = c.width, d = c.depth;
  int n = 0;
  if (Round(c)) {
    // Twelve points 30 degrees apart stand for the circle, from (-r, 0) over (0, r) at k = 3.
    // Without centre insertion x is shifted by r, so the first point falls on the picked point,
    // just as MakeRoundColumn turns the column about its left end.
    for (int k = 0; k < 12; ++k) {
      const double a = k * 2 * std::numbers::pi / 12;
      s.figure[n++] = TVec3{static_cast<float>(-r * std::cos(a)) + (centred ? 0 : r), static_cast<float>(r * std::sin(a)), 0};
    }
    s.offset = TVec3{r, 0, 0};
  } else {
    // The origin is the picked point: the middle of the first box, the corner with the lowest x
    // and y of the second. With a width of 400 and a depth of 200 the offset to the centre is
    // (200, 100).
    const TVec3 centredBox[4] = {{-w / 2, -d / 2, 0}, {w / 2, -d / 2, 0}, {w / 2, d / 2, 0}, {-w / 2, d / 2, 0}};
    const TVec3 cornerBox[4] = {{0, 0, 0}, {w, 0, 0}, {w, d, 0}, {0, d, 0}};
    for (int k = 0; k < 4; ++k) s.figure[n++] = centred ? centredBox[k] : cornerBox[k];
    s.offset = TVec3{w / 2, d / 2, 0};
  }
  s.figureCount = static_cast<std::int16_t>(n);
  if (!c.twoPoints) {
    // The turn is about the origin, so the picked point stays under the cursor. The offset is left
    // unturned on purpose of CentreFrom, which needs the centre as it lies before the rotation.
    const TMat4 turn = MakeRotation(2, c.angle);
    for (int k = 0; k < n; ++k) {
      TVec3 turned;
      TransformPoint2D(s.figure[k], turn, turned);
      s.figure[k] = turned;
    }
  }
}

void ShowInfo(const TColumnState& s) {
  const TColumnSettings& c = s.settings;
  ShowColumnInfo(c.shape, c.width, c.depth, c.diameter, c.angle, c.height);
}

// Sizes of the component replace the stored ones, so this has to run before the figure is built or
// the values are shown.
void TakeComponentSizes(TColumnState& s) {
  TColumnSettings& c = s.settings;
  ReadColumnComponentSizes(c.shape, c.diameter, c.width, c.depth);
}

// Adds the column outline to the current layer, turns it and journals it, in its own undo step.
template <class Outline>
bool StoreColumn(const TVec3& pivot, float angle, float bottom, float top, Outline&& outline) {
  // The current layer decides where the column goes, so the caller must have activated the right
  // one. The undo step is closed on failure as well, and the result tells whether the column was
  // added.
  BeginUndoStep();
  TEntityRecord column;
  InitEntityRecord(column, TEntityType::polyline);
  column.Typ = 3;
  column.Cover = true;
  column.pclos = true;
  column.base = bottom;
  column.hite = top;
  const bool added = AddEntity(column, CurrentEntityStyle(), DrawingSettings().CurrentLayer());
  if (added) {
    // The outline is called after AddEntity, when the record has its address; reading it again
    // picks up what the appended segments changed before the rotation uses it.
    outline(column);
    ReadEntity(column, column.addr);
    if (angle != 0) {
      TEntityRotation turn;
      turn.cosine = std::cos(angle);
      turn.sine = std::sin(angle);
      turn.angle = angle;
      // The pivot is the centre with centre insertion on, otherwise the left end or first corner.
      // Turning about another point would move the column away from where it was picked.
      turn.centre = TVec3{pivot.x, pivot.y, 0};
      RotateEntity(column, turn);
      ReadEntity(column, column.addr);
    }
    TShortString text;
    FinishNewPart(column, kColumnKindMessage, text);
  }
  EndUndoStep(kColumnLabel);
  return added;
}

// ---- The menus ----------------------------------------------------------------------------------

std::int16_t AskPoint(TColumnState& s, std::int16_t prompt) { return AskPartPoint(s.pointRequest, prompt); }

// The value arrives in the settings field itself after Ask has returned, so the target must not be
// a local.
std::int16_t AskLength(TColumnState& s, float* target, std::int16_t prompt, std::uint8_t option) {
  return AskPartLength(s.lengthRequest, target, prompt, option);
}

// Cancel comes through here too, so sizes changed before a cancelled command are still stored.
void Leave(TColumnState& s) {
  FreeTypedPath(s.pathHead, s.pathTail);
  LeavePartLinking(s.linking);
  WriteColumnSettings(s.settings);
  s.step = kLeave;
}

std::int16_t Ask(TColumnState& s) {
  ShowMenuTitle(kTitle);
  for (;;) {
    switch (s.step) {
      case kMain: {
        const TColumnSettings& c = s.settings;
        ClearKeyMenu();
        SetToggleKeyLabel(1, Msg(5977), Round(c), true);
        SetToggleKeyLabel(2, Msg(5978), !Round(c), true);
        SetKeyLabel(4, Msg(6205), true);
        // The labels follow the shape, and MainKey tests the shape in the same way for F5, F6 and
        // F7; a change to one needs the other.
        if (Round(c)) {
          SetKeyLabel(6, Msg(5994), true);
        } else {
          SetToggleKeyLabel(5, Msg(6019), c.twoPoints != 0, true);
          SetKeyLabel(6, Msg(6022), true);
          SetKeyLabel(7, Msg(6023), true);
        }
        SetToggleKeyLabel(8, Msg(6271), c.centred != 0, true);
        SetKeyLabel(10, Msg(5981), true);
        if (ViewState().LinkNewEntities()) SetKeyLabel(17, Msg(6064), true);
        ShowExitKey();
        // The order matters: the component may change the sizes, the figure is built from them,
        // and the rubber band takes the figure. All of it is redone at each return to the menu,
        // because a key may have changed the shape, the insertion or the angle.
        TakeComponentSizes(s);
        BuildTemplate(s);
        SetRubberBandPolyline(std::span<const TVec3>(s.figure.data(), s.figureCount), 0, s.figureCount - 1, 0, 0,
                              true, CurrentEntityStyle().color, false);
        ShowInfo(s);
        return AskPoint(s, !Round(c) && c.twoPoints ? Msg(6322) : Msg(5982));
      }
      case kFree: {
        ClearKeyMenu();
        std::int16_t result = kModeLeave;
        // True means there is still something to ask, and its result is handed on; otherwise the
        // loop goes round to the main menu.
        if (AskTypedOutline(s.restart, s.closedFlag, s.pathHead, s.pathTail, s.sequence, result)) return result;
        s.step = kMain;
        continue;
      }
      case kDiameter: return AskLength(s, &s.settings.diameter, Msg(5995), 1);
      case kAngle: {
        std::int16_t result = kModeLeave;
        s.angleRequest = TAngleRequest{};
        RequestGetAngle(&s.settings.angle, Msg(6021), 1, s.angleRequest, result);
        return result;
      }
      case kWidth: return AskLength(s, &s.settings.width, Msg(6024), 1);
      case kDepth: return AskLength(s, &s.settings.depth, Msg(6025), 1);
      case kGlobal: {
        std::int16_t result = kModeLeave;
        RequestGlobalCommand(s.key, s.globalWord, result);
        return result;
      }
      case kHeight: return AskLength(s, &s.settings.height, Msg(6206), 0);
      case kSecondPoint: {
        // The figure was left unturned in two-point mode, so the direction from the first point
        // turns it from zero.
        SetRubberBandText(std::span<const TVec3>(s.figure.data(), s.figureCount), 0, s.figureCount - 1, true,
                          s.position, s.position, s.position, true, 0, CurrentEntityStyle().color, false);
        ShowPromptMessage(Msg(6322));
        std::int16_t result = kModeLeave;
        // A new request keeps the first point, or an old key, from being read as the answer to the
        // second question.
        s.pointRequest = TPointRequest{};
        RequestGetPoint(kKeepDisplayMode, s.pointRequest, result);
        return result;
      }
      case kZone: {
        ShowPromptMessage(Msg(3105));
        std::int16_t result = kModeLeave;
        RequestZoneLayerMode(s.zone, result);
        return result;
      }
      case kComponent:
        if (!IsModeAvailable(kComponentMode)) {
          ReportUnknownMode(kComponentMode);
          // The component kind is selected as it would be after a real run of the mode, then the
          // loop shows the menu again.
          SelectComponentKindOf(kColumnKindMessage);
          s.step = kMain;
          continue;
        }
        return kComponentMode;
      default:
        Leave(s);
        return kModeLeave;
    }
  }
}

// ---- The steps ----------------------------------------------------------------------------------

void MakeColumn(TColumnState& s, const TVec3& centre, float angle, bool checkSize) {
  const TColumnSettings& c = s.settings;
  const bool centred = c.centred != 0;
  if (Round(c)) {
    if (checkSize && c.diameter <= 0) {
      ShowInfoMessage(kZeroSizeMessage);
      return;
    }
    // The builder wants the radius while the setting holds the diameter.
    MakeRoundColumn(centre, centred, angle, c.diameter / 2, s.bottom, s.top);
    return;
  }
  if (checkSize && c.width <= 0 && c.depth <= 0) {
    ShowInfoMessage(kZeroSizeMessage);
    return;
  }
  // Depth goes before width in this call, unlike in the settings; both are floats, so the compiler
  // would not notice a swap.
  MakeRectColumn(centre, centred, angle, c.depth, c.width, s.bottom, s.top);
}

// Gives the centre as it lies before turning. For a pick at (100, 100), a width of 400 and a depth
// of 200 it is (300, 200); MakeRectColumn then finds its first corner at (100, 100) again and
// turns about it.
TVec3 CentreFrom(const TColumnState& s, const TVec3& p) {
  if (s.settings.centred) return p;
  return TVec3{p.x + s.offset.x, p.y + s.offset.y, p.z};
}

// In two-point mode the first point is just remembered, and the column is made in Step when the
// second one arrives. A round column ignores the two-point switch.
void MainPoint(TColumnState& s, const TVec3& p) {
  if (!Round(s.settings) && s.settings.twoPoints) {
    s.position = p;
    s.step = kSecondPoint;
    return;
  }
  MakeColumn(s, CentreFrom(s, p), s.settings.angle, true);
}

void MainKey(TColumnState& s, std::int16_t key) {
  TColumnSettings& c = s.settings;
  if (key == F(1)) {
    c.shape = kColumnRound;
    ShowInfoMessage(Msg(5979));
  } else if (key == F(2)) {
    c.shape = kColumnRectangular;
    ShowInfoMessage(Msg(5980));
  } else if (key == F(4)) {
    s.step = kHeight;
  } else if (key == F(5) && !Round(c)) {
    // Switching two points off leads straight to the angle question, since the stored angle turns
    // the columns from then on.
    c.twoPoints = c.twoPoints ? 0 : kOn;
    if (c.twoPoints) {
      ShowInfoMessage(Msg(6020));
    } else {
      s.step = kAngle;
    }
  } else if (key == F(6)) {
    // F6 serves both shapes. F5 and F7 have no use for a round column and fall through to the last
    // branch as global commands.
    s.step = Round(c) ? kDiameter : kWidth;
  } else if (key == F(7) && !Round(c)) {
    s.step = kDepth;
  } else if (key == F(8)) {
    c.centred = c.centred ? 0 : kOn;
  } else if (key == F(10)) {
    s.step = kFree;
  } else if (key == F(17)) {
    if (CataloguePort().SelectComponentKind(MessageText(Msg(6065)))) s.step = kComponent;
  } else if (key == kBackKey) {
    s.step = kLeave;
  } else {
    s.key = key;
    s.step = kGlobal;
  }
}

// A free column is one undo step too, journalled as created like the others, so that Undo takes
// it back.
void FreeColumn(TColumnState& s) {
  const bool finished = s.sequence.resultKind == kOutlineFinished && !IsNilAddress(s.pathHead);
  // The layer is activated again because StoreTypedPart is given none. If that fails, or the
  // outline was not finished, the typed path is freed and no column is made.
  if (!finished || !ActivateCurrentZoneLayer(LayerKindCON())) {
    FreeTypedPath(s.pathHead, s.pathTail);
    if (s.sequence.resultKind == kOutlineKeyEnded && s.sequence.key == kBackKey) s.step = kMain;
    return;
  }
  // The 3 is the type number StoreColumn also sets, so free columns count as the same kind of
  // part.
  StoreTypedPart(s.pathHead, s.pathTail, s.closedFlag != 0, s.bottom, s.top, 3, kColumnKindMessage, s.componentText,
                 kColumnLabel);
}

// A failure ends the command through kLeave. If no zone was chosen the step stays kZone, and Ask
// opens the choice again.
void ZoneChosen(TColumnState& s) {
  bool chosen = false;
  if (!TakeChosenZone(s.zone, LayerKindCON(), chosen)) {
    s.step = kLeave;
  } else if (chosen) {
    s.step = s.returnStep;
  }
}

std::int16_t Step(TColumnState& s) {
  const std::int16_t key = PointRequestKey(s.pointRequest);
  const TVec3 p = PointOf(s.pointRequest);
  switch (s.step) {
    case kMain:
      if (key != 0) {
        MainKey(s, key);
      } else {
        MainPoint(s, p);
      }
      break;
    case kFree: FreeColumn(s); break;
    case kDiameter:
    case kWidth:
    case kDepth:
    case kGlobal:
      // A typed size gives way to the component's own size where there is one, before the menu is
      // shown again.
      TakeComponentSizes(s);
      s.step = kMain;
      break;
    case kAngle: s.step = kMain; break;
    case kHeight:
      // The top is worked out from the height here and in Enter; with a bottom of 100 and a height
      // of 2900 it is 3000.
      s.top = s.bottom + s.settings.height;
      s.step = kMain;
      break;
    case kSecondPoint:
      if (key != 0) {
        s.key = key;
        s.step = kGlobal;
        // The back key overrides the global step set just above and returns to the menu. Other
        // keys reach the menu after their command, so in both cases the first point is given up
        // and must be picked again.
        if (key == kBackKey) s.step = kMain;
      } else {
        // The direction turns this column only; the stored angle stays.
        MakeColumn(s, CentreFrom(s, s.position), DirectionAngle(s.position, p), false);
        s.step = kMain;
      }
      break;
    case kZone: ZoneChosen(s); break;
    case kComponent:
      SelectComponentKindOf(kColumnKindMessage);
      s.step = kMain;
      break;
    default: s.step = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TColumnState& s) {
  EnterPartLinking(s.linking, kColumnKindMessage);
  const TDrawingSettings& d = DrawingSettings();
  s.bottom = d.DefaultBase();
  s.top = d.DefaultHeight();
  bool found = false;
  s.settings = ReadColumnSettings(found);
  // The stored height counts from the present default base. Without stored settings the top keeps
  // the default height, which agrees with the height ReadColumnSettings then works out: base 100
  // and top 3000 give 2900.
  if (found) s.top = s.bottom + s.settings.height;
  s.closedFlag = 1;
  s.componentText = TShortString();
  SetNilAddress(s.pathHead);
  SetNilAddress(s.pathTail);
  s.step = kMain;
  if (ActivateZoneConstructionLayer("")) {
    ActivateCurrentZoneLayer(LayerKindCON());
  } else {
    s.returnStep = kMain;
    s.step = kZone;
  }
  return Ask(s);
}

void Cancel(TColumnState& s) {
  // After a normal end the step is kLeave and the clean-up has been done, so nothing is left to do
  // here.
  if (s.step != kLeave) Leave(s);
}

}  // namespace columns_mode
}  // namespace

// Tells through found whether the drawing had settings; if not, the sizes are 0.2 m across for
// round and 0.3 m by 0.3 m for rectangular columns, with the drawing's default height.
TColumnSettings ReadColumnSettings(bool& found) {
  using namespace columns_mode;
  TColumnSettings c;
  TIdBlob<26> blob{};
  found = ReadIdBlob14(blob);
  if (!found) {
    c.diameter = 0.2f * kMetre;
    c.width = 0.3f * kMetre;
    c.depth = 0.3f * kMetre;
    const TDrawingSettings& d = DrawingSettings();
    c.height = d.DefaultHeight() - d.DefaultBase();
    return c;
  }
  // The shape is in bytes 0 to 1, the two-point switch in byte 2, five floats start at bytes 4, 8,
  // 12, 16 and 20, and the centre switch is byte 24. WriteColumnSettings must keep the same
  // places.
  c.shape = LoadInt16(blob.data()) == kColumnRectangular ? kColumnRectangular : kColumnRound;
  c.twoPoints = blob[2];
  c.diameter = LoadSingle(blob.data() + 4);
  c.width = LoadSingle(blob.data() + 8);
  c.depth = LoadSingle(blob.data() + 12);
  c.angle = LoadSingle(blob.data() + 16);
  c.height = LoadSingle(blob.data() + 20);
  c.centred = blob[24];
  return c;
}

void WriteColumnSettings(const TColumnSettings& c) {
  // Bytes 3 and 25 hold no setting and stay zero.
  TIdBlob<26> blob{};
  StoreInt16(blob.data(), c.shape);
  blob[2] = c.twoPoints;
  StoreSingle(blob.data() + 4, c.diameter);
  StoreSingle(blob.data() + 8, c.width);
  StoreSingle(blob.data() + 12, c.depth);
  StoreSingle(blob.data() + 16, c.angle);
  StoreSingle(blob.data() + 20, c.height);
  blob[24] = c.centred;
  WriteIdBlob14(blob);
}

// Joins two arcs between the right and left ends, there and back, into a closed outline. With a
// centre at (500, 500) and a radius of 100 the ends are (600, 500) and (400, 500). The point
// passed in is the centre even when centre insertion is off; that switch just moves the turning
// point to the left end.
bool MakeRoundColumn(const TVec3& c, bool centred, float angle, float r, float bottom, float top) {
  const TVec3 right{c.x + r, c.y, 0}, left{c.x - r, c.y, 0};
  return columns_mode::StoreColumn(centred ? c : left, angle, bottom, top, [&](TEntityRecord& column) {
    AppendPolylineSegment(column, right, left, true, 1, bottom, top);
    AppendPolylineSegment(column, left, right, true, 1, bottom, top);
  });
}

bool MakeRectColumn(const TVec3& c, bool centred, float angle, float depth, float width, float bottom, float top) {
  const float w = width / 2, d = depth / 2;
  const TVec3 corners[4] = {{c.x - w, c.y - d, 0}, {c.x + w, c.y - d, 0}, {c.x + w, c.y + d, 0}, {c.x - w, c.y + d, 0}};
  return columns_mode::StoreColumn(centred ? c : corners[0], angle, bottom, top, [&](TEntityRecord& column) {
    // The remainder closes the outline: for k = 3 the segment runs from the last corner back to
    // corner 0.
    for (int k = 0; k < 4; ++k) AppendPolylineSegment(column, corners[k], corners[(k + 1) % 4], false, 0, bottom, top);
  });
}

TModeEntry ColumnsModeEntry() {
  using namespace columns_mode;
  return DefineMode<TColumnState, void>(Enter, Step, Cancel);
}

}  // namespace kv
